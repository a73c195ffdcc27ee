#include "stick_spectrum.h"

#include "records.h"

namespace korvante {

std::string impulses_header(const OutputStyle& style) {
  return free_format_text("# E/eV, f / a.u., R / 10**40 cgs", style);
}

std::vector<std::string> symmetry_block(std::int32_t symmetry, const Results& table, std::int32_t first,
                                        std::int32_t count, double rfactor, const OutputStyle& style) {
  // The free-format rules give each edition its own heading: korvante-qx
  // separates the text from the number by a blank, korvante3 does not.
  const FreeItem heading[] = {std::string_view("# Symmetry "), symmetry};
  std::vector<std::string> lines = free_format_records(heading, style);
  for (std::int32_t k = first; k < first + count; ++k) {
    lines.push_back(exponent_line({table.at(k, kEnergy), table.at(k, kOscillator), rfactor * table.at(k, kRotatory)},
                                  style));
  }
  lines.push_back(free_format_empty(style));
  lines.push_back(free_format_empty(style));
  return lines;
}

}  // namespace korvante
