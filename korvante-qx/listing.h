#pragma once
// korvante-qx's listing: energies and rotatory strengths from standard
// input, oscillator strengths from the optional file "spectrum", read side
// by side, record by record.

#include <initializer_list>
#include <optional>

#include "ends.h"
#include "line_reader.h"
#include "records_in.h"
#include "settings.h"
#include "table.h"

namespace korvante {

// The columns that the listing fills: E, f and R.
inline constexpr std::initializer_list<int> kTwoSourceColumns = {kEnergy, kOscillator, kRotatory};

// Reads symmetry `symmetry` (numbered from 1) into rows first .. first +
// count - 1: E and R from `in`, f from `spectrum` when there is one; E is
// converted from wavenumbers when `wavenumbers` is set.
std::optional<RunError> read_two_source_symmetry(InputStream& in, InputStream* spectrum, bool wavenumbers,
                                                 Results& table, std::int32_t symmetry, std::int32_t first,
                                                 std::int32_t count, InputProfile profile);

// Reads every symmetry into `table` (columns 1, 2 and 6), converts
// wavenumbers under `ev`, scales by degeneracy and RSIGN, and writes
// "impulses.dat". `spectrum` is null when the file could not be opened.
void read_two_source_listing(Run& run, LineReader& input, LineReader* spectrum, const Plot& plot,
                             const RunState& state, Results& table);

}  // namespace korvante
