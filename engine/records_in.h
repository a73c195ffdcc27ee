#pragma once
// The two input operations of the listing readers: a line skip, and a
// free-format record that reads numbers separated by blanks or commas into a
// short list of integer and double variables. The input profile carries the
// rules in which the two programs read differently.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "edition.h"
#include "line_reader.h"
#include "run_error.h"

namespace korvante {

// Items of a record: each a variable of the caller that keeps its value when
// it gets none (a null value, or a record ended early by "/").
using InputItem = std::variant<std::int32_t*, double*>;

// A stream with the names its diagnostics use: unit 5 "standard input",
// unit 10 "spectrum".
struct InputStream {
  LineReader& lines;
  int unit;
  std::string_view file;
};

// Passes over the next `count` lines whatever they hold. Fails only when the
// input ends first.
std::optional<RunError> skip_lines(InputStream& in, int count, InputProfile profile);

// Reads one value for each item, from the next unread line on and over as
// many lines as the items need; the rest of the last line used is dropped.
// On failure the items that got values before it keep them.
std::optional<RunError> read_record(InputStream& in, std::span<const InputItem> items,
                                    InputProfile profile);

}  // namespace korvante
