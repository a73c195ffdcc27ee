#pragma once
// Number fields: each returns exactly the characters of its field. Pure.
// The last written digit and the text of NaN and infinity follow the style.

#include <cstdint>
#include <string>

#include "edition.h"

namespace korvante {

// E15.7, 15 characters: "  0.1234567E+01", " -0.1234567E+01", "  0.1000000+101"
// (no letter once the exponent has three digits); zero of either sign is
// "  0.0000000E+00".
std::string exponent_field(double x, const OutputStyle& style);

// Fw.d, right-justified in `width` columns ("0.200", " 2."); asterisks when
// the text is wider.
std::string fixed_field(double x, int width, int decimals, const OutputStyle& style);

// Iw, right-justified in `width` columns; asterisks when the value is wider.
std::string integer_field(std::int32_t value, int width);

// The free-format double field: fixed point for 0.1 <= |x| < 10**15 (first
// layout, 24 columns) or 10**16 (second layout, 25 columns), else d.ddd...E+ddd.
std::string free_double_field(double x, const OutputStyle& style);

}  // namespace korvante
