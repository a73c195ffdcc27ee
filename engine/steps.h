#pragma once
// The steps of a run that both programs take the same way, each ending the
// run itself when it fails.

#include "ends.h"
#include "settings.h"
#include "table.h"

namespace korvante {

// The banner, then both output files opened, "impulses.dat" first.
void start_run(Run& run);

// The settings step with its console reports and its ends.
void settle_settings(Run& run, Plot& plot, RunState& state);

// The block of symmetry `symmetry` in "impulses.dat", line by line: its
// heading, rows first .. first + count - 1 of `table` (f and R already
// scaled; R written times RFACTOR) and two empty records.
void write_symmetry_block(Run& run, std::int32_t symmetry, const Results& table, std::int32_t first,
                          std::int32_t count, double rfactor);

// The sort by energy and the order check, with the sorting-error end.
void sort_and_check(Run& run, Results& table);

}  // namespace korvante
