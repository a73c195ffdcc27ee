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

// The sort by energy and the order check, with the sorting-error end.
void sort_and_check(Run& run, Results& table);

}  // namespace korvante
