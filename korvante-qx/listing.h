#pragma once
// korvante-qx's listing: energies and rotatory strengths from standard
// input, oscillator strengths from the optional file "spectrum", read side
// by side, record by record.

#include "ends.h"
#include "line_reader.h"
#include "settings.h"
#include "table.h"

namespace korvante {

// Reads every symmetry into `table` (columns 1, 2 and 6), converts
// wavenumbers under `ev`, scales by degeneracy and RSIGN, and writes
// "impulses.dat". `spectrum` is null when the file could not be opened.
void read_two_source_listing(Run& run, LineReader& input, LineReader* spectrum, const Plot& plot,
                             const RunState& state, Results& table);

}  // namespace korvante
