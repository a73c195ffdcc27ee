#pragma once
// The lines of "impulses.dat": a header, then per symmetry a heading, one
// line per excitation and two empty records. Pure.

#include <cstdint>
#include <string>
#include <vector>

#include "edition.h"
#include "table.h"

namespace korvante {

std::string impulses_header(const OutputStyle& style);

// The block of symmetry `symmetry`, whose rows are first .. first + count - 1
// of `table` with f and R already scaled. The rotatory strength is written
// times `rfactor`; the table keeps it without.
std::vector<std::string> symmetry_block(std::int32_t symmetry, const Results& table, std::int32_t first,
                                        std::int32_t count, double rfactor, const OutputStyle& style);

}  // namespace korvante
