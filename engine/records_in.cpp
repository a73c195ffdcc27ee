#include "records_in.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>
#include <string>
#include <system_error>

namespace korvante {

namespace {

enum class Failure { EndOfInput, Syntax, Conversion };

// Under the first profile the message ends with the value that failed, when
// the reader holds one.
RunError failure(Failure kind, const InputStream& in, InputProfile profile, Access access,
                 std::string_view word = {}) {
  struct Words {
    int code;
    const char* message;
  };
  // Indexed by Failure.
  static constexpr Words kFirst[] = {
      {24, "end of input during read"},
      {59, "syntax error in list input"},
      {64, "input value does not convert"},
  };
  static constexpr Words kSecond[] = {
      {217, "attempt to read past end of file"},
      {225, "lexical error-- unknown token type"},
      {231, "error on data conversion"},
  };
  const Words& words =
      (profile == InputProfile::First ? kFirst : kSecond)[static_cast<int>(kind)];
  std::string message = words.message;
  if (profile == InputProfile::First && !word.empty()) message += ": " + as_written(word);
  return RunError{.code = words.code,
                  .message = std::move(message),
                  .access = access,
                  .unit = in.unit,
                  .file = std::string(in.file),
                  .line = in.lines.lines_read()};
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_quote(char c) { return c == '\'' || c == '"'; }
bool is_logical_letter(char c) { return c == 'T' || c == 't' || c == 'F' || c == 'f'; }

// Where a value ends in the first profile, and where a logical value or a
// bare "r*" ends in both.
bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }

bool is_exponent_letter(char c, InputProfile profile) {
  switch (c) {
    case 'E': case 'e': case 'D': case 'd':
      return true;
    case 'Q': case 'q':
      return profile == InputProfile::First;
    default:
      return false;
  }
}

// The second profile also starts a number with an exponent letter (E5 is 0.0).
bool starts_number(char c) {
  return is_digit(c) || is_sign(c) || c == '.' || is_exponent_letter(c, InputProfile::Second);
}

std::size_t value_end(std::string_view line, std::size_t pos) {
  while (pos < line.size() && !ends_value(line[pos])) ++pos;
  return pos;
}

std::size_t digits_end(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_digit(text[pos])) ++pos;
  return pos;
}

// T, t, F, f, or a period and one of them (.TRUE., .f): a logical value.
bool starts_logical(std::string_view line, std::size_t pos) {
  if (is_logical_letter(line[pos])) return true;
  return line[pos] == '.' && pos + 1 < line.size() && is_logical_letter(line[pos + 1]);
}

bool logical_truth(std::string_view line, std::size_t pos) {
  const char letter = line[pos] == '.' ? line[pos + 1] : line[pos];
  return letter == 'T' || letter == 't';
}

// A decimal number as written, before it meets an item.
struct Numeral {
  bool negative = false;
  std::string_view mantissa;  // digits around at most one period
  bool has_digit = false;     // the mantissa holds a digit
  bool integral = true;       // neither a period nor an exponent
  bool exponent_negative = false;
  std::string_view exponent;  // the exponent's digits; empty for none
};

// Optional sign, digits, period, digits.
std::size_t scan_mantissa(std::string_view text, std::size_t pos, Numeral& n) {
  if (pos < text.size() && is_sign(text[pos])) n.negative = text[pos++] == '-';
  const std::size_t begin = pos;
  pos = digits_end(text, pos);
  n.has_digit = pos > begin;
  if (pos < text.size() && text[pos] == '.') {
    n.integral = false;
    const std::size_t fraction = ++pos;
    pos = digits_end(text, pos);
    n.has_digit = n.has_digit || pos > fraction;
  }
  n.mantissa = text.substr(begin, pos - begin);
  return pos;
}

// Optional sign and digits, after the exponent letter if there is one.
std::size_t scan_exponent(std::string_view text, std::size_t pos, Numeral& n) {
  n.integral = false;
  if (pos < text.size() && is_sign(text[pos])) n.exponent_negative = text[pos++] == '-';
  const std::size_t begin = pos;
  pos = digits_end(text, pos);
  n.exponent = text.substr(begin, pos - begin);
  return pos;
}

// The first profile's number: all of `text`, or a syntax error.
std::optional<Numeral> whole_numeral(std::string_view text) {
  Numeral n;
  std::size_t pos = scan_mantissa(text, 0, n);
  if (!n.has_digit) return std::nullopt;
  if (pos == text.size()) return n;
  const bool letter = is_exponent_letter(text[pos], InputProfile::First);
  if (!letter && !is_sign(text[pos])) return std::nullopt;
  pos += letter ? 1 : 0;
  if (letter && pos == text.size()) {  // 1.5E reads as 1.5
    n.integral = false;
    return n;
  }
  pos = scan_exponent(text, pos, n);
  if (n.exponent.empty() || pos != text.size()) return std::nullopt;
  return n;
}

// The second profile's number: as much from `pos` as the number syntax
// takes; digits may be missing anywhere (a lone sign, period or exponent).
std::size_t scan_numeral(std::string_view line, std::size_t pos, Numeral& n) {
  pos = scan_mantissa(line, pos, n);
  if (pos < line.size() && is_exponent_letter(line[pos], InputProfile::Second)) {
    pos = scan_exponent(line, pos + 1, n);
  } else if (pos < line.size() && is_sign(line[pos])) {
    pos = scan_exponent(line, pos, n);
  }
  return pos;
}

// Whether the leading digit stands above the units place once the exponent
// is applied: tells an overflow from an underflow.
bool beyond_one(const Numeral& n) {
  const std::size_t leading = n.mantissa.find_first_not_of("0.");
  if (leading == std::string_view::npos) return false;
  const std::size_t point = std::min(n.mantissa.find('.'), n.mantissa.size());
  const auto place = leading < point ? static_cast<std::int64_t>(point - leading)
                                     : -static_cast<std::int64_t>(leading - point - 1);
  // Saturated: anything this large is far beyond the double range anyway.
  constexpr std::int64_t kCap = 1'000'000'000'000'000;
  std::int64_t exponent = 0;
  for (const char c : n.exponent) exponent = std::min(exponent * 10 + (c - '0'), kCap);
  return place + (n.exponent_negative ? -exponent : exponent) > 0;
}

// The double nearest to the numeral. Beyond the double range the first
// profile fails (nullopt) and the second gives an infinity; below it both
// give zero.
std::optional<double> nearest_double(const Numeral& n, InputProfile profile) {
  if (!n.has_digit) return 0.0;
  // std::from_chars wants "-digits.digitse-digits": no plus sign, letter e.
  char small[96];
  std::string large;
  const std::size_t size = n.mantissa.size() + n.exponent.size() + 3;
  char* const begin = size <= sizeof small ? small : (large.resize(size), large.data());
  char* end = begin;
  if (n.negative) *end++ = '-';
  end = std::copy(n.mantissa.begin(), n.mantissa.end(), end);
  if (!n.exponent.empty()) {
    *end++ = 'e';
    if (n.exponent_negative) *end++ = '-';
    end = std::copy(n.exponent.begin(), n.exponent.end(), end);
  }
  double value = 0.0;
  if (std::from_chars(begin, end, value).ec == std::errc()) return value;
  // Out of range: the nearest double is zero or infinite.
  if (!beyond_one(n)) return n.negative ? -0.0 : 0.0;
  if (profile == InputProfile::First) return std::nullopt;
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  return n.negative ? -kInfinity : kInfinity;
}

// Sign and digits: exact, or nullopt beyond the 32-bit range.
std::optional<std::int32_t> exact_int32(const Numeral& n) {
  std::uint64_t magnitude = 0;
  const char* const end = n.mantissa.data() + n.mantissa.size();
  if (std::from_chars(n.mantissa.data(), end, magnitude).ec != std::errc()) return std::nullopt;
  const std::uint64_t limit = n.negative ? 2147483648u : 2147483647u;
  if (magnitude > limit) return std::nullopt;
  const auto value = static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(n.negative ? -value : value);
}

// Toward zero; outside the 32-bit range the result is the lowest integer.
std::int32_t truncated_int32(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

// One value of a record.
struct Value {
  enum class Kind { Null, Logical, Number } kind = Kind::Null;
  bool truth = false;
  Numeral number;
};

std::optional<Failure> store_into(double& target, const Value& value, InputProfile profile) {
  if (value.kind == Value::Kind::Logical) {
    target = value.truth ? -1.0 : 0.0;
    return std::nullopt;
  }
  const std::optional<double> number = nearest_double(value.number, profile);
  if (!number) return Failure::Conversion;
  target = *number;
  return std::nullopt;
}

std::optional<Failure> store_into(std::int32_t& target, const Value& value,
                                  InputProfile profile) {
  if (value.kind == Value::Kind::Logical) {
    target = value.truth ? -1 : 0;
    return std::nullopt;
  }
  const Numeral& n = value.number;
  if (n.integral && n.has_digit) {
    const std::optional<std::int32_t> exact = exact_int32(n);
    if (!exact) return Failure::Conversion;
    target = *exact;
    return std::nullopt;
  }
  const std::optional<double> number = nearest_double(n, profile);
  if (!number) return Failure::Conversion;
  target = truncated_int32(*number);
  return std::nullopt;
}

std::optional<Failure> store(const InputItem& item, const Value& value, InputProfile profile) {
  return std::visit([&](auto* target) { return store_into(*target, value, profile); }, item);
}

// A value as found in the line: how many items it serves, where it ends.
struct Lexeme {
  std::size_t count = 1;
  Value value;
  std::size_t end = 0;
  std::optional<Failure> failure;
};

struct Repeat {
  std::size_t count;
  std::size_t after;  // just past the asterisk
};

// Digits and an asterisk at `pos`. Copies beyond the record are dropped, so
// a count is saturated rather than checked.
std::optional<Repeat> repeat_prefix(std::string_view line, std::size_t pos) {
  const std::size_t digits = digits_end(line, pos);
  if (digits == pos || digits == line.size() || line[digits] != '*') return std::nullopt;
  constexpr std::size_t kCap = std::size_t{1} << 30;
  std::size_t count = 0;
  for (std::size_t i = pos; i < digits; ++i) {
    count = std::min(count * 10 + static_cast<std::size_t>(line[i] - '0'), kCap);
  }
  return Repeat{count, digits + 1};
}

// Just past the text that opens with the quote at `pos`: its closing quote
// (a doubled quote stands for one within the text), or the end of the line.
std::size_t quoted_end(std::string_view line, std::size_t pos) {
  const char quote = line[pos];
  for (std::size_t i = pos + 1; i < line.size(); ++i) {
    if (line[i] != quote) continue;
    if (i + 1 < line.size() && line[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return line.size();
}

// `pos` holds the first character of a value: neither a blank, a comma nor "/".
Lexeme scan_value(std::string_view line, std::size_t pos, InputProfile profile) {
  Lexeme lex;
  if (const std::optional<Repeat> repeat = repeat_prefix(line, pos)) {
    // A count of 0 serves once in the first profile; the second reads the 0
    // as a number and meets the asterisk as the next value.
    if (repeat->count > 0 || profile == InputProfile::First) {
      lex.count = std::max<std::size_t>(repeat->count, 1);
      pos = repeat->after;
      if (pos == line.size() || ends_value(line[pos])) {
        lex.end = pos;  // r* alone: r null values
        return lex;
      }
    }
  }
  const char c = line[pos];
  if (is_quote(c)) {
    lex.failure = Failure::Conversion;
    lex.end = quoted_end(line, pos);
    return lex;
  }
  if (starts_logical(line, pos)) {
    lex.value.kind = Value::Kind::Logical;
    lex.value.truth = logical_truth(line, pos);
    lex.end = value_end(line, pos);  // the rest is not examined
    return lex;
  }
  lex.value.kind = Value::Kind::Number;
  if (profile == InputProfile::First) {
    lex.end = value_end(line, pos);
    const std::optional<Numeral> number = whole_numeral(line.substr(pos, lex.end - pos));
    if (!number) lex.failure = Failure::Syntax;
    else lex.value.number = *number;
    return lex;
  }
  if (!starts_number(c)) {
    lex.failure = Failure::Syntax;
    return lex;
  }
  lex.end = scan_numeral(line, pos, lex.value.number);
  return lex;
}

// The first profile drops a carriage return that ends a line with its line
// feed; the second keeps it as a character of the line.
bool fetch_line(InputStream& in, InputProfile profile, std::string_view& line) {
  if (!in.lines.next_line(line)) return false;
  if (profile == InputProfile::First && in.lines.line_had_feed() && line.ends_with('\r')) {
    line.remove_suffix(1);
  }
  return true;
}

}  // namespace

std::optional<RunError> skip_lines(InputStream& in, int count, InputProfile profile) {
  for (int i = 0; i < count; ++i) {
    if (!in.lines.skip_line()) {
      return failure(Failure::EndOfInput, in, profile, Access::FormattedRead);
    }
  }
  return std::nullopt;
}

std::optional<RunError> read_record(InputStream& in, std::span<const InputItem> items,
                                    InputProfile profile) {
  const auto fail = [&](Failure kind, std::string_view word = {}) {
    return failure(kind, in, profile, Access::ListRead, word);
  };
  std::string_view line;
  if (!fetch_line(in, profile, line)) return fail(Failure::EndOfInput);
  std::size_t pos = 0;
  std::size_t item = 0;
  bool after_value = false;  // a comma here only separates
  while (item < items.size()) {
    while (pos < line.size() && is_blank(line[pos])) ++pos;
    if (pos == line.size()) {
      if (!fetch_line(in, profile, line)) return fail(Failure::EndOfInput);
      pos = 0;
      // In the second profile a line end separates, so a comma that opens
      // the next line is a null value.
      if (profile == InputProfile::Second) after_value = false;
      continue;
    }
    if (line[pos] == '/') return std::nullopt;
    if (line[pos] == ',') {
      ++pos;
      if (!after_value) ++item;  // null value: the item keeps its value
      after_value = false;
      continue;
    }
    const Lexeme lex = scan_value(line, pos, profile);
    // The value as written, where the scan found its end.
    const std::string_view word = lex.end > pos ? line.substr(pos, lex.end - pos) : std::string_view();
    if (lex.failure) return fail(*lex.failure, word);
    const std::size_t copies = std::min(lex.count, items.size() - item);
    if (lex.value.kind != Value::Kind::Null) {
      for (std::size_t k = 0; k < copies; ++k) {
        if (const std::optional<Failure> failed = store(items[item + k], lex.value, profile)) {
          return fail(*failed, word);
        }
      }
    }
    item += copies;
    pos = lex.end;
    after_value = true;
  }
  return std::nullopt;
}

}  // namespace korvante
