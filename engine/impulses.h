#pragma once
// The lines of "impulses.dat": a header, then per symmetry a heading, one
// line per excitation and two empty records. Pure.

#include <cstdint>
#include <string>

#include "edition.h"

namespace korvante {

std::string impulses_header(const OutputStyle& style);

// The free-format rules give each edition its own heading: korvante-qx
// separates the text from the number by a blank, korvante3 does not.
std::string symmetry_heading(std::int32_t symmetry, const OutputStyle& style);

// E, f and R as written (the table keeps R without RFACTOR).
std::string excitation_line(double energy, double oscillator, double rotatory, const OutputStyle& style);

}  // namespace korvante
