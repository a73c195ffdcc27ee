#pragma once
// The settings group reader: finds the group on a text stream, parses its
// items and stores their values into the settings that a group definition
// names. One component for both rule sets.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "edition.h"
#include "line_reader.h"
#include "run_error.h"

namespace korvante {

enum class SettingKind { Integer, Real, Logical };

struct SettingDef {
  std::string_view name;
  SettingKind kind;
  int size;  // 0 for a scalar; otherwise an array numbered 1 to size
  // Integer and Logical settings live in int32_t, Real ones in double.
  std::variant<std::int32_t*, double*> target;
};

struct GroupDef {
  std::string_view name;
  std::span<const SettingDef> settings;
};

// Reads the group from `in`. On success the settings that the input names
// hold their new values and `in` stands at the start of the line after the
// one that holds the group's end marker. On failure the error carries the
// first program's error number or the second program's code.
std::optional<RunError> read_group(LineReader& in, const GroupDef& group, GroupRules rules);

}  // namespace korvante
