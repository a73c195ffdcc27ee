#include "group_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace korvante {

namespace {

// The ways a read fails. Each maps to an error number under the first rules
// and to a code and message under the second.
enum class Failure {
  EndBeforeGroup,
  EndInsideGroup,
  UnknownName,
  BadSubscript,        // index out of bounds, wrong number of subscripts, reversed or negative stride
  MalformedSubscript,  // also a zero stride
  SubscriptOnScalar,
  TooManyValues,
  NameExpected,
  Syntax,
  Lexical,
  Conversion,
  QuotedText,
};

struct Diagnostic {
  int code;
  const char* message;
};

Diagnostic first_diagnostic(Failure failure) {
  switch (failure) {
    case Failure::EndBeforeGroup: return {24, "end of file before the settings group"};
    case Failure::EndInsideGroup: return {24, "end of file inside the settings group"};
    case Failure::UnknownName: return {19, "name not in the settings group"};
    case Failure::BadSubscript: return {19, "subscript out of range in the settings group"};
    case Failure::MalformedSubscript: return {17, "syntax error in a subscript of the settings group"};
    case Failure::SubscriptOnScalar: return {19, "subscript on a scalar setting of the settings group"};
    case Failure::TooManyValues: return {18, "too many values for an item of the settings group"};
    case Failure::NameExpected: return {17, "syntax error in the settings group: name expected"};
    case Failure::Syntax: return {17, "syntax error in the settings group"};
    case Failure::Lexical: return {17, "syntax error in the settings group: unexpected character"};
    case Failure::Conversion: return {17, "number in the settings group does not convert"};
    case Failure::QuotedText: return {64, "text given to a setting of the settings group"};
  }
  return {17, "syntax error in the settings group"};
}

Diagnostic second_diagnostic(Failure failure) {
  switch (failure) {
    case Failure::EndBeforeGroup: return {228, "end of file reached without finding group"};
    case Failure::EndInsideGroup: return {229, "end of file reached while processing group"};
    case Failure::UnknownName: return {239, "entity name is not member of group"};
    case Failure::BadSubscript:
    case Failure::MalformedSubscript: return {248, "illegal subscript or substring specification"};
    case Failure::SubscriptOnScalar:
    case Failure::Syntax: return {245, "syntax error within group definition"};
    case Failure::TooManyValues: return {233, "too many constants to initialize group item"};
    case Failure::NameExpected: return {244, "syntax error - entity name expected"};
    case Failure::Lexical: return {225, "lexical error-- unknown token type"};
    case Failure::Conversion:
    case Failure::QuotedText: return {231, "error on data conversion"};
  }
  return {245, "syntax error within group definition"};
}

constexpr int kLineEnd = -1;  // what the cursor sees past the last character of a line

// The second rules collect a name, a number or a quoted text into a buffer of
// this many characters; the remainder of a longer one is the next unit.
constexpr std::size_t kSecondUnitLimit = 300;

// Repeat counts and subscripts saturate here: far beyond any array, far from
// overflowing the arithmetic done on them.
constexpr long long kSaturated = 1'000'000'000'000'000LL;

bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_sign(int c) { return c == '+' || c == '-'; }
bool is_end_marker(int c) { return c == '/' || c == '&' || c == '$'; }
bool is_quote(int c) { return c == '\'' || c == '"'; }
bool is_t_or_f(int c) { return c == 'T' || c == 't' || c == 'F' || c == 'f'; }
bool is_t(int c) { return c == 'T' || c == 't'; }
bool starts_number(int c) { return is_digit(c) || is_sign(c) || c == '.'; }

bool is_name_char(int c, bool first) {
  return is_letter(c) || is_digit(c) || c == '_' || (first ? c == '$' : c == '.');
}

// Characters after the T or F of a logical value, read and ignored.
bool is_logical_char(int c, bool first) {
  if (is_letter(c) || is_digit(c) || c == '_') return true;
  return first ? (c == '$' || is_sign(c)) : c == '.';
}

// First rules collect every letter into a number text, so that "1.0X" is a
// malformed number; second rules stop at the first character that no number holds.
bool is_number_char(int c, bool first) {
  if (is_digit(c) || is_sign(c) || c == '.') return true;
  if (first) return is_letter(c);
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

bool is_exponent_letter(int c, bool first) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || (first && (c == 'Q' || c == 'q'));
}

// Second rules: characters that begin no unit anywhere in the group.
bool is_lexical_error(int c) {
  if (c == kLineEnd) return false;
  if (c < 0x20) return c != '\t' && c != '\r';
  switch (c) {
    case '#': case ';': case '<': case '>': case '?': case '@':
    case '[': case '\\': case ']': case '^': case '`': case '*':
      return true;
    default:
      return c >= '{';
  }
}

char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return to_upper(x) == to_upper(y);
         });
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return is_digit(c); });
}

long long saturating_value(std::string_view digits) {
  long long value = 0;
  for (char c : digits) value = std::min(kSaturated, value * 10 + (c - '0'));
  return value;
}

// A number text taken apart: the longest prefix of the text that has the
// form of a number, mantissa digits being optional.
struct NumberParts {
  bool negative = false;
  std::string_view int_digits;
  std::string_view frac_digits;
  bool has_point = false;
  bool has_exponent = false;
  bool exp_negative = false;
  std::string_view exp_digits;
  std::size_t length = 0;

  bool has_digits() const { return !int_digits.empty() || !frac_digits.empty(); }
};

std::size_t digits_end(std::string_view text, std::size_t from) {
  while (from < text.size() && is_digit(text[from])) ++from;
  return from;
}

NumberParts scan_number(std::string_view text, bool first) {
  NumberParts n;
  std::size_t i = 0;
  if (i < text.size() && is_sign(text[i])) n.negative = text[i++] == '-';
  std::size_t end = digits_end(text, i);
  n.int_digits = text.substr(i, end - i);
  i = end;
  if (i < text.size() && text[i] == '.') {
    n.has_point = true;
    end = digits_end(text, ++i);
    n.frac_digits = text.substr(i, end - i);
    i = end;
  }
  // An exponent: a letter, a sign or both, then digits. "1-2" is 1E-2.
  std::size_t j = i;
  const bool letter = j < text.size() && is_exponent_letter(text[j], first);
  if (letter) ++j;
  const bool sign = j < text.size() && is_sign(text[j]);
  if (sign) n.exp_negative = text[j++] == '-';
  end = digits_end(text, j);
  if ((letter || sign) && end > j) {
    n.has_exponent = true;
    n.exp_digits = text.substr(j, end - j);
    i = end;
  }
  n.length = i;
  return n;
}

// Decimal exponent of the leading significant digit; only called with one.
long long leading_exponent(const NumberParts& n) {
  const std::size_t lead = n.int_digits.find_first_not_of('0');
  if (lead != std::string_view::npos) return static_cast<long long>(n.int_digits.size() - lead) - 1;
  return -static_cast<long long>(n.frac_digits.find_first_not_of('0')) - 1;
}

bool is_zero(const NumberParts& n) {
  return n.int_digits.find_first_not_of('0') == std::string_view::npos &&
         n.frac_digits.find_first_not_of('0') == std::string_view::npos;
}

// Correctly rounded; a value beyond the double range does not convert, one
// below it becomes a zero of its sign.
std::optional<double> to_double(const NumberParts& n) {
  std::string text;
  text.reserve(n.int_digits.size() + n.frac_digits.size() + n.exp_digits.size() + 6);
  if (n.negative) text += '-';
  text += n.int_digits.empty() ? std::string_view("0") : n.int_digits;
  text += '.';
  text += n.frac_digits;
  text += 'e';
  if (n.exp_negative) text += '-';
  text += n.exp_digits.empty() ? std::string_view("0") : n.exp_digits;

  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc() && ptr == text.data() + text.size()) return value;
  if (ec != std::errc::result_out_of_range || is_zero(n)) return std::nullopt;
  const long long exponent = saturating_value(n.exp_digits);
  const long long magnitude = leading_exponent(n) + (n.exp_negative ? -exponent : exponent);
  if (magnitude > 0) return std::nullopt;
  return n.negative ? -0.0 : 0.0;
}

// The integer that a sign and digits stand for, while it fits `Integer`;
// no digits stand for 0.
template <class Integer>
std::optional<Integer> to_integer(bool negative, std::string_view digits) {
  if (digits.empty()) return 0;
  std::string text = negative ? "-" : "";
  text += digits;
  Integer value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

struct Value {
  enum class Kind { Number, Logical, Text };
  Kind kind = Kind::Number;
  // The number text, for Kind::Number; the quoted text as written, quotes
  // and any repeat count included, for Kind::Text.
  std::string written;
  bool truth = false;  // for Kind::Logical

  static Value of_number(std::string text) { return {Kind::Number, std::move(text), false}; }
  static Value of_logical(bool truth) { return {Kind::Logical, {}, truth}; }
  static Value of_text(std::string written) { return {Kind::Text, std::move(written), false}; }
};

// One value as a setting holds it: `integer` for integer and logical
// settings, `real` for real ones.
struct Stored {
  std::int32_t integer = 0;
  double real = 0.0;
};

std::optional<Failure> convert_number(std::string_view text, bool real, bool first, Stored& out) {
  const NumberParts n = scan_number(text, first);
  if (n.length != text.size()) return first ? Failure::Conversion : Failure::Lexical;
  if (!n.has_digits()) {
    // Second rules read a lone sign or point (with any exponent) as zero.
    if (first || !real) return Failure::Conversion;
    out.real = 0.0;
    return std::nullopt;
  }
  if (real) {
    // An integer text stands for a 64-bit integer; beyond that range it does not convert.
    if (!n.has_point && !n.has_exponent && !to_integer<std::int64_t>(n.negative, n.int_digits)) {
      return Failure::Conversion;
    }
    const std::optional<double> value = to_double(n);
    if (!value) return Failure::Conversion;
    out.real = *value;
    return std::nullopt;
  }
  // First rules keep the digits before the point or exponent: 2E3 gives 2.
  if (first || (!n.has_point && !n.has_exponent)) {
    const std::optional<std::int32_t> value = to_integer<std::int32_t>(n.negative, n.int_digits);
    if (!value) return Failure::Conversion;
    out.integer = *value;
    return std::nullopt;
  }
  // Second rules truncate the value toward zero: 2E3 gives 2000.
  const std::optional<double> value = to_double(n);
  if (!value) return Failure::Conversion;
  const double truncated = std::trunc(*value);
  if (!(truncated >= -2147483648.0 && truncated <= 2147483647.0)) return Failure::Conversion;
  out.integer = static_cast<std::int32_t>(truncated);
  return std::nullopt;
}

std::optional<Failure> convert(const Value& value, SettingKind kind, bool first, Stored& out) {
  const bool real = kind == SettingKind::Real;
  switch (value.kind) {
    case Value::Kind::Text:
      return Failure::QuotedText;
    case Value::Kind::Logical:
      out.integer = value.truth ? -1 : 0;
      out.real = value.truth ? -1.0 : 0.0;
      return std::nullopt;
    case Value::Kind::Number:
      return convert_number(value.written, real, first, out);
  }
  return Failure::Conversion;
}

// The elements that an item may fill, as 0-based indices.
struct Range {
  long long start = 0;
  long long stride = 1;
  long long count = 1;
};

struct Subscript {
  bool section = false;
  std::optional<long long> lower, upper, stride;
};

class GroupParser {
 public:
  GroupParser(LineReader& in, const GroupDef& group, GroupRules rules)
      : in_(in),
        group_(group),
        first_(rules == GroupRules::First),
        limit_(first_ ? std::string::npos : kSecondUnitLimit) {}

  std::optional<RunError> read() {
    if (!find_group()) return error(Failure::EndBeforeGroup);
    if (const auto failure = read_items()) return error(*failure);
    return std::nullopt;
  }

 private:
  // Under the first rules the message ends with the word that failed, when
  // the reader holds one.
  RunError error(Failure failure) const {
    const Diagnostic d = first_ ? first_diagnostic(failure) : second_diagnostic(failure);
    std::string message = d.message;
    if (first_ && !failed_word_.empty()) message += ": " + as_written(failed_word_);
    return RunError{d.code, std::move(message), Access::GroupRead, 5, "standard input", in_.lines_read()};
  }

  Failure fail_on(std::string_view word, Failure failure) {
    failed_word_ = word;
    return failure;
  }

  // ---- the current line

  int at(std::size_t k) const { return k < line_.size() ? static_cast<unsigned char>(line_[k]) : kLineEnd; }
  int peek() const { return at(pos_); }

  bool next_line() {
    std::string_view line;
    if (!in_.next_line(line)) return false;
    line_.assign(line);
    pos_ = 0;
    return true;
  }

  bool is_blank(int c) const { return c == ' ' || c == '\t' || (!first_ && c == '\r'); }

  // Passes over blanks, comments and line ends; false at the end of input.
  bool skip_space() {
    for (;;) {
      const int c = peek();
      if (is_blank(c)) {
        ++pos_;
      } else if (c == '!' || c == kLineEnd) {
        if (!next_line()) return false;
      } else {
        return true;
      }
    }
  }

  // Where a unit starting at `from` must end: the second rules' buffer.
  std::size_t unit_stop(std::size_t from) const {
    return limit_ == std::string::npos ? line_.size() : std::min(line_.size(), from + limit_);
  }

  std::size_t run_end(std::size_t from, bool (*accept)(int, bool)) const {
    const std::size_t stop = unit_stop(from);
    std::size_t k = from;
    while (k < stop && accept(at(k), first_)) ++k;
    return k;
  }

  std::string take(std::size_t end) {
    std::string text = line_.substr(pos_, end - pos_);
    pos_ = end;
    return text;
  }

  // ---- finding the group

  bool find_group() {
    while (next_line()) {
      if (first_ ? group_starts_first() : group_starts_second()) return true;
    }
    return false;
  }

  // A marker may stand anywhere after blanks, commas, equals signs and words,
  // and blanks may separate it from the name; anything else ends the line's turn.
  bool group_starts_first() {
    bool marker = false;
    std::size_t k = 0;
    while (k < line_.size()) {
      const int c = at(k);
      if (c == ' ' || c == '\t') {
        ++k;
      } else if (is_letter(c)) {
        const std::size_t end = run_end(k, is_name_char);
        if (marker && same_name(std::string_view(line_).substr(k, end - k), group_.name)) {
          pos_ = end;
          return true;
        }
        marker = false;
        k = end;
      } else if (c == '&' || c == '$') {
        marker = !marker;  // a second marker cancels the first
        ++k;
      } else if (c == ',' || c == '=') {
        marker = false;
        ++k;
      } else {
        return false;
      }
    }
    return false;
  }

  // The marker must be the first character after leading blanks, the name
  // must follow at once and be followed by a blank, tab, carriage return or
  // the line feed.
  bool group_starts_second() {
    std::size_t k = line_.find_first_not_of(' ');
    if (k == std::string::npos || (line_[k] != '&' && line_[k] != '$')) return false;
    ++k;
    const std::string_view name = group_.name;
    if (line_.size() - k < name.size() || !same_name(std::string_view(line_).substr(k, name.size()), name)) {
      return false;
    }
    k += name.size();
    const int c = at(k);
    if (c == ' ' || c == '\t' || c == '\r' || (c == kLineEnd && in_.line_had_feed())) {
      pos_ = k;
      return true;
    }
    return false;
  }

  // ---- items

  // The failure for a character that cannot stand where it stands.
  Failure unit_error(int c, Failure otherwise) const {
    return !first_ && is_lexical_error(c) ? Failure::Lexical : otherwise;
  }

  std::optional<Failure> read_items() {
    if (!skip_space()) return Failure::EndInsideGroup;
    const int c = peek();
    if (is_end_marker(c)) return std::nullopt;
    if (!is_letter(c)) return unit_error(c, Failure::NameExpected);
    if (const auto failure = begin_item(take(run_end(pos_, is_name_char)))) return failure;

    for (;;) {
      if (!skip_space()) return Failure::EndInsideGroup;
      if (is_end_marker(peek())) return std::nullopt;
      if (const auto failure = read_list_unit()) return failure;
    }
  }

  // One unit of a value list: a comma, a value, a repeat, or the name that
  // begins the next item.
  std::optional<Failure> read_list_unit() {
    const int c = peek();
    if (c == ',') {
      ++pos_;
      after_equals_ = false;
      if (!previous_comma_) {
        previous_comma_ = true;
        return std::nullopt;  // it only separates
      }
      return store_null(1, false);
    }

    std::optional<Failure> failure;
    if (is_letter(c)) {
      std::optional<bool> truth;
      std::string name;
      if ((failure = read_word(truth, name))) return failure;
      if (!truth) {
        if (after_equals_ && first_) return fail_on(name, Failure::Syntax);
        return begin_item(std::move(name));
      }
      failure = store_value(Value::of_logical(*truth), 1, false);
    } else if (c == '.' && is_t_or_f(at(pos_ + 1))) {
      failure = store_value(take_logical(), 1, false);
    } else if (starts_number(c)) {
      failure = read_number_or_repeat();
    } else if (is_quote(c)) {
      Value text;
      if (!(failure = read_text(text))) failure = store_value(text, 1, false);
    } else {
      return unit_error(c, Failure::Syntax);
    }
    previous_comma_ = false;
    after_equals_ = false;
    return failure;
  }

  // Looks the name up, reads any subscript and the "=".
  std::optional<Failure> begin_item(std::string name) {
    const auto& settings = group_.settings;
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [&name](const SettingDef& s) { return same_name(s.name, name); });
    if (found == settings.end()) return fail_on(name, Failure::UnknownName);
    const SettingDef& def = *found;

    if (!skip_space()) return Failure::EndInsideGroup;
    Range range{0, 1, def.size == 0 ? 1 : def.size};
    if (peek() == '(') {
      if (def.size == 0) return Failure::SubscriptOnScalar;
      if (const auto failure = read_subscript(def, range)) return failure;
      if (!skip_space()) return Failure::EndInsideGroup;
    }
    if (peek() != '=') return unit_error(peek(), Failure::Syntax);
    ++pos_;

    setting_ = &def;
    range_ = range;
    filled_ = 0;
    previous_comma_ = true;  // a comma right after "=" is a null
    after_equals_ = true;
    return std::nullopt;
  }

  // ---- subscripts

  Failure subscript_error(int c) const {
    if (is_end_marker(c)) return Failure::Syntax;
    return unit_error(c, Failure::MalformedSubscript);
  }

  std::optional<Failure> read_subscript(const SettingDef& def, Range& range) {
    ++pos_;  // "("
    Subscript subscript;
    if (const auto failure = read_one_subscript(subscript)) return failure;
    bool more_than_one = false;
    for (;;) {
      if (!skip_space()) return Failure::EndInsideGroup;
      const int c = peek();
      if (c == ')') break;
      if (c != ',') return subscript_error(c);
      ++pos_;
      Subscript extra;
      if (const auto failure = read_one_subscript(extra)) return failure;
      more_than_one = true;
    }
    ++pos_;  // ")"
    if (more_than_one) return Failure::BadSubscript;
    return select(def.size, subscript, range);
  }

  // i, or l:u or l:u:s with l and u optional.
  std::optional<Failure> read_one_subscript(Subscript& s) {
    if (!skip_space()) return Failure::EndInsideGroup;
    if (starts_integer(peek())) {
      if (const auto failure = read_integer(s.lower)) return failure;
      if (!skip_space()) return Failure::EndInsideGroup;
    }
    if (peek() != ':') {
      if (!s.lower) return subscript_error(peek());
      return std::nullopt;
    }
    s.section = true;
    ++pos_;
    if (!skip_space()) return Failure::EndInsideGroup;
    if (starts_integer(peek())) {
      if (const auto failure = read_integer(s.upper)) return failure;
      if (!skip_space()) return Failure::EndInsideGroup;
    }
    if (peek() != ':') return std::nullopt;
    ++pos_;
    if (!skip_space()) return Failure::EndInsideGroup;
    if (!starts_integer(peek())) return subscript_error(peek());
    return read_integer(s.stride);
  }

  static bool starts_integer(int c) { return is_digit(c) || is_sign(c); }

  std::optional<Failure> read_integer(std::optional<long long>& out) {
    const std::size_t stop = unit_stop(pos_);
    const bool negative = peek() == '-';
    std::size_t k = pos_ + (is_sign(peek()) ? 1 : 0);
    const std::size_t digits_start = k;
    while (k < stop && is_digit(at(k))) ++k;
    if (k == digits_start) return Failure::MalformedSubscript;
    const long long value = saturating_value(std::string_view(line_).substr(digits_start, k - digits_start));
    out = negative ? -value : value;
    pos_ = k;
    return std::nullopt;
  }

  std::optional<Failure> select(long long size, const Subscript& s, Range& range) {
    if (!s.section) {
      const long long i = *s.lower;
      if (i < 1 || i > size) return Failure::BadSubscript;
      // First rules: after a section, a one-element item takes that element alone.
      range = {i - 1, 1, first_ && section_seen_ ? 1 : size - i + 1};
      return std::nullopt;
    }
    section_seen_ = true;
    const long long lower = s.lower.value_or(1);
    const long long upper = s.upper.value_or(size);
    const long long stride = s.stride.value_or(1);
    if (stride == 0) return Failure::MalformedSubscript;
    if (lower < 1 || lower > size || upper < 1 || upper > size) return Failure::BadSubscript;
    if (stride < 0 && !first_) return Failure::BadSubscript;
    long long count = 0;
    if (stride > 0) {
      // Second rules: a reversed section is empty, so any value is one too many.
      if (upper < lower && first_) return Failure::BadSubscript;
      count = upper < lower ? 0 : (upper - lower) / stride + 1;
    } else {
      if (upper > lower) return Failure::BadSubscript;
      count = (lower - upper) / -stride + 1;
    }
    range = {lower - 1, stride, count};
    return std::nullopt;
  }

  // ---- values

  // A word where a value may stand. One that begins with T or F is a logical
  // value unless what follows it makes it the name of the next item.
  std::optional<Failure> read_word(std::optional<bool>& truth, std::string& name) {
    const int letter = peek();
    const std::size_t end = run_end(pos_, is_name_char);
    if (!is_t_or_f(letter)) {
      name = take(end);
      return std::nullopt;
    }
    if (const std::optional<bool> names_item = decides_name_on_line(end)) {
      if (*names_item) {
        name = take(end);
      } else {
        truth = is_t(letter);
        pos_ = logical_end(pos_);
      }
      return std::nullopt;
    }
    // Only blanks follow on this line: the deciding character is on a later one.
    name = take(end);
    for (;;) {
      while (is_blank(peek())) ++pos_;
      if (peek() != kLineEnd) break;
      if (!next_line()) return Failure::EndInsideGroup;
    }
    if (!follows_name(peek())) truth = is_t(letter);
    return std::nullopt;
  }

  // Whether a T or F word ending at `end` is a name; nullopt when the rest of
  // the line is blank.
  std::optional<bool> decides_name_on_line(std::size_t end) const {
    const int next = at(end);
    if (first_ && (next == '(' || next == '%')) return true;
    std::size_t k = end;
    while (is_blank(at(k))) ++k;
    if (at(k) == kLineEnd) return std::nullopt;
    return follows_name(at(k));
  }

  bool follows_name(int c) const { return c == '=' || (!first_ && (c == '(' || c == '%')); }

  // The end of a logical value at `from`: an optional point, T or F, the
  // ignored rest, and under the first rules a closing point (".TRUE.").
  std::size_t logical_end(std::size_t from) const {
    const std::size_t stop = unit_stop(from);
    std::size_t k = from + (at(from) == '.' ? 2 : 1);
    while (k < stop && is_logical_char(at(k), first_)) ++k;
    if (first_ && at(k) == '.') ++k;
    return k;
  }

  Value take_logical() {
    const bool truth = is_t(peek() == '.' ? at(pos_ + 1) : peek());
    pos_ = logical_end(pos_);
    return Value::of_logical(truth);
  }

  std::optional<Failure> read_number_or_repeat() {
    std::string text = take(run_end(pos_, is_number_char));
    if (peek() != '*' || !all_digits(text)) return store_value(Value::of_number(std::move(text)), 1, false);
    ++pos_;
    const long long count = saturating_value(text);
    if (count == 0) return Failure::Lexical;
    const int c = peek();
    if (is_blank(c) || c == ',' || c == '!' || c == kLineEnd) return store_null(count, true);
    Value value;
    if (const auto failure = read_repeated_value(value)) return failure;
    if (value.kind == Value::Kind::Text) value.written.insert(0, text + "*");
    return store_value(value, count, true);
  }

  // The value v of r*v, which follows the asterisk directly.
  std::optional<Failure> read_repeated_value(Value& value) {
    const int c = peek();
    if (is_t_or_f(c) || (c == '.' && is_t_or_f(at(pos_ + 1)))) {
      value = take_logical();
      return std::nullopt;
    }
    if (starts_number(c)) {
      value = Value::of_number(take(run_end(pos_, is_number_char)));
      return std::nullopt;
    }
    if (is_quote(c)) return read_text(value);
    return Failure::Lexical;
  }

  // Quoted text, which may run on across lines; a doubled quote is one. Its
  // beginning is kept as written, each line end as "\n", to name it if it
  // fails: as much as a diagnostic shows, and one character more to mark the cut.
  std::optional<Failure> read_text(Value& value) {
    const int quote = peek();
    std::string written(1, static_cast<char>(quote));
    const auto keep = [&written](int c) {
      if (written.size() <= kShownLength) written += static_cast<char>(c);
    };
    ++pos_;
    for (std::size_t taken = 0; taken != limit_; ++taken) {
      while (peek() == kLineEnd) {
        if (!next_line()) return Failure::EndInsideGroup;
        keep('\n');
      }
      const int c = peek();
      ++pos_;
      keep(c);
      if (c == quote) {
        if (peek() != quote) break;
        ++pos_;
        keep(c);
      }
    }
    value = Value::of_text(std::move(written));
    return std::nullopt;
  }

  // ---- storing

  bool scalar_item() const { return setting_->size == 0; }

  std::optional<Failure> store_value(const Value& value, long long repeat, bool repeated) {
    if (first_ && repeated && scalar_item()) return Failure::TooManyValues;
    if (repeat > range_.count - filled_) return Failure::TooManyValues;
    Stored stored;
    if (const auto failure = convert(value, setting_->kind, first_, stored)) {
      const bool named = *failure == Failure::Conversion || *failure == Failure::QuotedText;
      return named ? fail_on(value.written, *failure) : failure;
    }
    for (long long r = 0; r < repeat; ++r) write(range_.start + range_.stride * filled_++, stored);
    return std::nullopt;
  }

  std::optional<Failure> store_null(long long repeat, bool repeated) {
    if (first_ && repeated && scalar_item()) return Failure::TooManyValues;
    if (filled_ == range_.count) {
      // Second rules take a null past a full range where a name is due.
      if (!first_) return Failure::NameExpected;
      // First rules pass over commas past a full array range.
      if (!repeated && !scalar_item()) return std::nullopt;
      return Failure::TooManyValues;
    }
    if (repeat > range_.count - filled_) return Failure::TooManyValues;
    filled_ += repeat;
    return std::nullopt;
  }

  void write(long long element, const Stored& stored) const {
    if (auto* integers = std::get_if<std::int32_t*>(&setting_->target)) {
      (*integers)[element] = stored.integer;
    } else {
      std::get<double*>(setting_->target)[element] = stored.real;
    }
  }

  LineReader& in_;
  const GroupDef& group_;
  const bool first_;
  const std::size_t limit_;

  std::string line_;  // copy of the current line
  std::size_t pos_ = 0;

  bool section_seen_ = false;
  std::string failed_word_;  // the word of the input that ended the read, if one did

  // The current item.
  const SettingDef* setting_ = nullptr;
  Range range_;
  long long filled_ = 0;  // elements of the range taken so far
  bool previous_comma_ = false;
  bool after_equals_ = false;
};

}  // namespace

std::optional<RunError> read_group(LineReader& in, const GroupDef& group, GroupRules rules) {
  return GroupParser(in, group, rules).read();
}

}  // namespace korvante
