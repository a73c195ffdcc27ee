#pragma once
// Number fields: each returns exactly the characters of its field. Pure.

#include <cstdint>
#include <string>

#include "edition.h"

namespace korvante {

// E15.7: " 0.1234567E+01", "-0.1234567E+01", "0.1000000+101"; 15 characters.
std::string exponent_field(double x, const OutputStyle& style);

// Fw.d, right-justified in `width` columns; asterisks when the text is wider.
std::string fixed_field(double x, int width, int decimals, const OutputStyle& style);

// Iw, right-justified in `width` columns; asterisks when the value is wider.
std::string integer_field(std::int32_t value, int width);

// The free-format double field: 24 columns in the first layout, 25 in the second.
std::string free_double_field(double x, const OutputStyle& style);

}  // namespace korvante
