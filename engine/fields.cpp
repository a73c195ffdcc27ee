#include "fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace korvante {

namespace {

// The decimal digits of a magnitude: 0.d1d2d3... times 10 to the power
// `exponent`. Digits past the end of the string are zeros.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

char digit_at(const Decimal& d, int index) {
  return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(index)] : '0';
}

// Rounds half up to `keep` leading digits. `keep` may be zero (the first
// digit alone decides) or negative (the value lies below half a unit of the
// place and becomes zero); a carry out of the first digit makes 1000...
void round_half_up(Decimal& d, int keep) {
  if (keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (!up) return;
  for (int i = keep - 1; i >= 0; --i) {
    char& c = d.digits[static_cast<std::size_t>(i)];
    if (c != '9') {
      ++c;
      return;
    }
    c = '0';
  }
  d.digits.insert(d.digits.begin(), '1');
  d.digits.resize(static_cast<std::size_t>(keep > 0 ? keep : 1));
  ++d.exponent;
}

// korvante-qx's decimal expansion, made in double arithmetic: `count` + 1
// digits are developed and the last one is added in half up. Each product and
// quotient is rounded to a double on its own; the 0.03 makes up for the
// rounding of the quotient so that an integer digit is not one too small.
Decimal expansion(double magnitude, int count) {
  Decimal d;
  double integer = std::trunc(magnitude);
  double fraction = magnitude - integer;
  std::string reversed;
  while (integer != 0.0) {
    const double quotient = integer / 10.0;
    integer = std::trunc(quotient);
    reversed.push_back(static_cast<char>('0' + static_cast<int>(((quotient - integer) + 0.03) * 10.0)));
    ++d.exponent;
  }
  d.digits.assign(reversed.rbegin(), reversed.rend());
  if (d.digits.empty() && fraction != 0.0) {
    for (double product = fraction * 10.0; product < 1.0; product = fraction * 10.0) {
      fraction = product;
      --d.exponent;
    }
  }
  const std::size_t developed = static_cast<std::size_t>(count) + 1;
  while (d.digits.size() < developed) {
    const double product = fraction * 10.0;
    const double digit = std::trunc(product);
    d.digits.push_back(static_cast<char>('0' + static_cast<int>(digit)));
    fraction = product - digit;
  }
  d.digits.resize(developed);
  round_half_up(d, count);
  return d;
}

// The exact decimal value of a double, rounded to `count` significant digits,
// ties to even (std::to_chars rounds correctly and breaks ties to even).
Decimal nearest_significant(double magnitude, int count) {
  char text[32];
  char* end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, count - 1).ptr;
  char* e = std::find(text, end, 'e');
  Decimal d;
  std::copy_if(text, e, std::back_inserter(d.digits), [](char c) { return c != '.'; });
  int power = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, power);
  d.exponent = power + 1;
  return d;
}

// The exact decimal value of a double, rounded to `decimals` decimals, ties to even.
Decimal nearest_at_decimals(double magnitude, int decimals) {
  // Enough for the 309 integer digits of the largest double and the decimals.
  std::string text(320 + static_cast<std::size_t>(decimals), '\0');
  const auto end = std::to_chars(text.data(), text.data() + text.size(), magnitude, std::chars_format::fixed, decimals).ptr;
  text.resize(static_cast<std::size_t>(end - text.data()));
  Decimal d;
  d.exponent = static_cast<int>(std::min(text.find('.'), text.size()));
  std::copy_if(text.begin(), text.end(), std::back_inserter(d.digits), [](char c) { return c != '.'; });
  const std::size_t zeros = std::min(d.digits.find_first_not_of('0'), d.digits.size());
  d.digits.erase(0, zeros);
  d.exponent -= static_cast<int>(zeros);
  return d;
}

// korvante-qx develops 17 digits for the exponent forms and 16 for the fixed
// forms before rounding to the place that the field shows.
enum class Form { Exponent, Fixed };

int expansion_digits(Form form) { return form == Form::Exponent ? 17 : 16; }

// `count` significant digits of an exponent or a fixed form.
Decimal significant_digits(double magnitude, int count, Form form, Rounding rounding) {
  if (rounding == Rounding::TiesToEven) return nearest_significant(magnitude, count);
  Decimal d = expansion(magnitude, expansion_digits(form));
  round_half_up(d, count);
  return d;
}

// The digits of a fixed form rounded at `decimals` decimals.
Decimal digits_at_decimals(double magnitude, int decimals, Rounding rounding) {
  if (rounding == Rounding::TiesToEven) return nearest_at_decimals(magnitude, decimals);
  Decimal d = expansion(magnitude, expansion_digits(Form::Fixed));
  round_half_up(d, d.exponent + decimals);
  return d;
}

// "123.456", "0.062", "2.": the integer digits (a single 0 when there are
// none), a point and `decimals` decimals.
std::string fixed_text(const Decimal& d, int decimals) {
  std::string text;
  for (int i = 0; i < d.exponent; ++i) text.push_back(digit_at(d, i));
  if (text.empty()) text.push_back('0');
  text.push_back('.');
  for (int j = 0; j < decimals; ++j) text.push_back(digit_at(d, d.exponent + j));
  return text;
}

std::string three_digits(int magnitude) {
  return {static_cast<char>('0' + magnitude / 100), static_cast<char>('0' + magnitude / 10 % 10),
          static_cast<char>('0' + magnitude % 10)};
}

std::string right_justified(std::string_view text, int width) {
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  std::string field(static_cast<std::size_t>(width) - text.size(), ' ');
  field += text;
  return field;
}

std::string sign_of(double x) { return x < 0.0 ? "-" : ""; }

// NaN and infinity in a field of `width` columns.
std::string non_finite_field(double x, int width, NonFinite form) {
  const bool negative = std::signbit(x);
  if (form == NonFinite::Short) {
    return right_justified(std::string(negative ? "-" : "") + (std::isnan(x) ? "nan" : "inf"), width);
  }
  // korvante3 starts the text in the second column and shows no sign on NaN.
  const std::string_view text = std::isnan(x) ? "NaN" : negative ? "-Infinity" : "Infinity";
  if (static_cast<int>(text.size()) + 1 > width) return std::string(static_cast<std::size_t>(width), '*');
  std::string field = " ";
  field += text;
  field.resize(static_cast<std::size_t>(width), ' ');
  return field;
}

constexpr int kExponentWidth = 15;
constexpr int kExponentDigits = 7;

// Columns and digits of the free-format double field.
struct FreeDoubleForm {
  int width;            // the whole field
  int fixed_width;      // the fixed form, followed by blanks up to `width`
  int fixed_digits;     // significant digits of the fixed form
  int exponent_digits;  // significant digits of the exponent form
  bool zero_fixed;      // zero takes the fixed form
};

FreeDoubleForm free_double_form(FreeLayout layout) {
  if (layout == FreeLayout::First) return {24, 19, 15, 16, false};
  return {25, 20, 16, 17, true};
}

// d.ddd...E+ddd: one digit before the point, the sign and three digits of
// the exponent.
std::string free_exponent_text(double x, const Decimal& d, int count, int power) {
  std::string text = sign_of(x);
  text.push_back(digit_at(d, 0));
  text.push_back('.');
  for (int i = 1; i < count; ++i) text.push_back(digit_at(d, i));
  text += power < 0 ? "E-" : "E+";
  return text + three_digits(std::abs(power));
}

}  // namespace

std::string exponent_field(double x, const OutputStyle& style) {
  if (!std::isfinite(x)) return non_finite_field(x, kExponentWidth, style.non_finite);
  if (x == 0.0) return "  0.0000000E+00";  // negative zero too: no sign
  const Decimal d = significant_digits(std::fabs(x), kExponentDigits, Form::Exponent, style.rounding);
  std::string text = sign_of(x) + "0." + d.digits;
  const int power = std::abs(d.exponent);
  const char sign = d.exponent < 0 ? '-' : '+';
  if (power < 100) {
    text += 'E';
    text += sign;
    text += three_digits(power).substr(1);
  } else {
    // Three exponent digits leave no room for the letter.
    text += sign;
    text += three_digits(power);
  }
  return right_justified(text, kExponentWidth);
}

std::string fixed_field(double x, int width, int decimals, const OutputStyle& style) {
  if (!std::isfinite(x)) return non_finite_field(x, width, style.non_finite);
  const Decimal d = digits_at_decimals(std::fabs(x), decimals, style.rounding);
  return right_justified(sign_of(x) + fixed_text(d, decimals), width);
}

std::string integer_field(std::int32_t value, int width) {
  char text[16];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return right_justified(std::string_view(text, static_cast<std::size_t>(end - text)), width);
}

std::string free_double_field(double x, const OutputStyle& style) {
  const FreeDoubleForm shape = free_double_form(style.free);
  if (!std::isfinite(x)) return non_finite_field(x, shape.width, style.non_finite);
  const auto fixed_form = [&](const Decimal& d, int decimals) {
    std::string field = right_justified(sign_of(x) + fixed_text(d, decimals), shape.fixed_width);
    field.resize(static_cast<std::size_t>(shape.width), ' ');
    return field;
  };
  if (x == 0.0) {
    if (shape.zero_fixed) return fixed_form(Decimal{}, shape.fixed_digits);
    return right_justified(free_exponent_text(x, Decimal{}, shape.exponent_digits, 0), shape.width);
  }
  const double magnitude = std::fabs(x);
  // 0.1 <= |x| < 10**digits, judged on the digits that the fixed form shows.
  const Decimal fixed = significant_digits(magnitude, shape.fixed_digits, Form::Fixed, style.rounding);
  if (fixed.exponent >= 0 && fixed.exponent <= shape.fixed_digits) {
    return fixed_form(fixed, shape.fixed_digits - fixed.exponent);
  }
  const Decimal d = significant_digits(magnitude, shape.exponent_digits, Form::Exponent, style.rounding);
  return right_justified(free_exponent_text(x, d, shape.exponent_digits, d.exponent - 1), shape.width);
}

}  // namespace korvante
