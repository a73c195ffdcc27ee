#pragma once
// korvante3's listing: per symmetry, a block of energies and oscillator
// strengths and a block of rotatory strengths, both on standard input.

#include "ends.h"
#include "line_reader.h"
#include "settings.h"
#include "table.h"

namespace korvante {

// Reads every symmetry into `table`, scales it by its degeneracy and RSIGN,
// and writes "impulses.dat". Ends the run on unreadable input.
void read_listing(Run& run, LineReader& input, const Plot& plot, const RunState& state, Results& table);

}  // namespace korvante
