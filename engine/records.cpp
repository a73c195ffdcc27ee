#include "records.h"

#include <utility>

#include "fields.h"

namespace korvante {

namespace {

constexpr std::size_t kRecordColumns = 80;
constexpr int kIntegerColumns = 12;

bool is_text(const FreeItem& item) { return std::holds_alternative<std::string_view>(item); }

std::string number_field(const FreeItem& item, const OutputStyle& style) {
  if (const auto* value = std::get_if<std::int32_t>(&item)) return integer_field(*value, kIntegerColumns);
  return free_double_field(std::get<double>(item), style);
}

// korvante3: a blank opens a record only before a leading text, numbers stand
// side by side, and a number that no longer fits in 80 columns starts a new
// record.
std::vector<std::string> first_layout_records(std::span<const FreeItem> items, const OutputStyle& style) {
  std::vector<std::string> records;
  std::string record;
  bool blank_pending = true;
  bool after_number = false;
  for (const FreeItem& item : items) {
    if (const auto* text = std::get_if<std::string_view>(&item)) {
      if (blank_pending || after_number) record += ' ';
      record += *text;
      after_number = false;
    } else {
      const std::string field = number_field(item, style);
      if (record.size() + field.size() > kRecordColumns) records.push_back(std::exchange(record, {}));
      record += field;
      after_number = true;
    }
    blank_pending = false;
  }
  if (blank_pending) record.push_back(' ');
  records.push_back(std::move(record));
  return records;
}

// korvante-qx: every record opens with a blank, a blank separates the items
// (but not two texts), and a chunk that would bring the record to 80
// characters starts a new one.
std::vector<std::string> second_layout_records(std::span<const FreeItem> items, const OutputStyle& style) {
  std::vector<std::string> records;
  std::string record;
  const auto put = [&](std::string_view chunk) {
    if (!record.empty() && record.size() + chunk.size() >= kRecordColumns) records.push_back(std::exchange(record, {}));
    if (record.empty()) record.push_back(' ');
    record += chunk;
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0 && !(is_text(items[i]) && is_text(items[i - 1]))) put(" ");
    if (const auto* text = std::get_if<std::string_view>(&items[i])) {
      put(*text);
    } else {
      put(number_field(items[i], style));
    }
  }
  records.push_back(std::move(record));
  return records;
}

}  // namespace

std::vector<std::string> free_format_records(std::span<const FreeItem> items, const OutputStyle& style) {
  if (style.free == FreeLayout::First) return first_layout_records(items, style);
  return second_layout_records(items, style);
}

std::string free_format_text(std::string_view text, const OutputStyle& style) {
  const FreeItem item = text;
  return free_format_records({&item, 1}, style).front();
}

std::string free_format_empty(const OutputStyle& style) { return free_format_records({}, style).front(); }

std::string exponent_line(std::initializer_list<double> values, const OutputStyle& style) {
  std::string line;
  for (const double value : values) line += exponent_field(value, style);
  return line;
}

std::vector<std::string> framed_lines(std::initializer_list<std::string_view> texts) {
  std::vector<std::string> lines{""};
  lines.insert(lines.end(), texts.begin(), texts.end());
  lines.emplace_back();
  return lines;
}

}  // namespace korvante
