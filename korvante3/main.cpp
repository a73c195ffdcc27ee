// korvante3: the settings group and the whole excitation listing from
// standard input; the stick spectrum to "impulses.dat" and the broadened
// absorption and CD spectrum to "graph.dat".

#include <cstdint>
#include <limits>
#include <string>

#include "broadening.h"
#include "ends.h"
#include "group_reader.h"
#include "line_reader.h"
#include "listing.h"
#include "settings.h"
#include "steps.h"
#include "table.h"

using namespace korvante;

namespace {

constexpr const Edition& kEdition = kKorvante3;
using Arithmetic = DoubleArithmetic;

void allocate_table(Run& run, Results& table, std::int32_t np) {
  if (np > Results::kMaxRows32) {
    fatal_runtime_error(run, {179, "the excitation table of " + std::to_string(Results::bytes_for(np)) +
                                       " bytes is beyond 32 bits", Access::Allocate, 0, "RESULTS", 0});
  }
  if (!table.allocate(np)) {
    fatal_runtime_error(run, {41, "not enough memory for " + std::to_string(Results::bytes_for(np)) + " bytes",
                              Access::Allocate, 0, "RESULTS", 0});
  }
}

}  // namespace

int main() {
  Run run(kEdition);
  start_run(run);

  Plot plot;
  RunState state;
  LineReader input(0);
  const PlotGroup group = plot_group(plot, GroupEdition::First);
  check(run, read_group(input, group.def(), kEdition.group_rules));
  settle_settings(run, plot, state);
  // The grid has NPOINTS + 1 points, which must fit a 32-bit count.
  if (plot.npoints == std::numeric_limits<std::int32_t>::max()) {
    fatal_error_path(run, "error npoints: too many grid points. aborting ...");
  }

  Results table;
  allocate_table(run, table, state.np);
  read_listing(run, input, plot, state, table);
  sort_and_check(run, table);
  write_broadened_spectrum<Arithmetic>(run, table, plot, state);
  table.release();
  normal_end(run);
}
