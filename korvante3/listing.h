#pragma once
// korvante3's listing: per symmetry, a block of energies and oscillator
// strengths and a block of rotatory strengths, both on standard input.

#include <initializer_list>
#include <optional>

#include "ends.h"
#include "line_reader.h"
#include "records_in.h"
#include "settings.h"
#include "table.h"

namespace korvante {

// The columns that the listing fills: the first block's E, f and fifth
// value, the second block's R and its three further values.
inline constexpr std::initializer_list<int> kListingColumns = {kEnergy, kOscillator, 3, kRotatory, 7, 8, 9};

// Reads one symmetry's two blocks into rows first .. first + count - 1.
std::optional<RunError> read_symmetry(InputStream& in, Results& table, std::int32_t first, std::int32_t count,
                                      InputProfile profile);

// Reads every symmetry into `table`, scales it by its degeneracy and RSIGN,
// and writes "impulses.dat". Ends the run on unreadable input.
void read_listing(Run& run, LineReader& input, const Plot& plot, const RunState& state, Results& table);

}  // namespace korvante
