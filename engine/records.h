#pragma once
// Free-format and formatted output records, as lines without their line
// feed. Pure: the caller hands the lines to a stream.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "edition.h"

namespace korvante {

using FreeItem = std::variant<std::string_view, std::int32_t, double>;

// One free-format write: one record, or more when numbers overflow 80 columns.
std::vector<std::string> free_format_records(std::span<const FreeItem> items,
                                             const OutputStyle& style);

// A free-format write of a single text item: the common case.
std::string free_format_text(std::string_view text, const OutputStyle& style);

// A free-format write without items.
std::string free_format_empty(const OutputStyle& style);

// A formatted line of E15.7 fields side by side (three or four of them).
std::string exponent_line(std::initializer_list<double> values, const OutputStyle& style);

// A formatted write of record end, text, record end: the banner; the warning
// layout is the same with several texts.
std::vector<std::string> framed_lines(std::initializer_list<std::string_view> texts);

}  // namespace korvante
