/*
 * Builds the text lines of impulses.dat from the record formatters: a fixed header, a symmetry
 * heading from free-format items, and each excitation's three values as one exponent line.
 */
#include "impulses.h"

#include "records.h"

namespace korvante {

std::string impulses_header(const OutputStyle& style) {
  return free_format_text("# E/eV, f / a.u., R / 10**40 cgs", style);
}

std::string symmetry_heading(std::int32_t symmetry, const OutputStyle& style) {
  const FreeItem heading[] = {std::string_view("# Symmetry "), symmetry};
  // Only the first record returned is kept.
  return free_format_records(heading, style).front();
}

std::string excitation_line(double energy, double oscillator, double rotatory, const OutputStyle& style) {
  return exponent_line({energy, oscillator, rotatory}, style);
}

}  // namespace korvante
