/*
 * Steps both programs share, each handing any file or settings failure to check or to an end of
 * the run instead of returning it.
 */
#include "steps.h"

#include "impulses.h"
#include "records.h"
#include "sort.h"

namespace korvante {

void start_run(Run& run) {
  run.console.out(framed_lines({run.edition.banner}));
  check(run, run.impulses.open());
  check(run, run.graph.open());
}

void settle_settings(Run& run, Plot& plot, RunState& state) {
  const SettingsOutcome outcome = settings_step(plot, state, run.edition.output);
  run.console.out(outcome.report);
  switch (outcome.end) {
    case SettingsOutcome::End::None: return;
    case SettingsOutcome::End::FatalError: fatal_error_path(run, outcome.message);
    case SettingsOutcome::End::WindowError: window_error_end(run);
  }
}

void write_symmetry_block(Run& run, std::int32_t symmetry, const Results& table, std::int32_t first,
                          std::int32_t count, double rfactor) {
  const OutputStyle& style = run.edition.output;
  check(run, run.impulses.write_line(symmetry_heading(symmetry, style)));
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t k = first + i;
    // Only the written value is multiplied by rfactor; the table keeps R unscaled.
    check(run, run.impulses.write_line(excitation_line(table.at(k, kEnergy), table.at(k, kOscillator),
                                                       rfactor * table.at(k, kRotatory), style)));
  }
  // Two empty records close every block, even one with count zero, which then holds only its
  // heading and these two records.
  check(run, run.impulses.write_line(free_format_empty(style)));
  check(run, run.impulses.write_line(free_format_empty(style)));
}

void sort_and_check(Run& run, Results& table) {
  sort_by_energy(table);
  // A NaN energy can leave the table out of order after any sort, so the order is checked; on
  // disorder every energy goes to standard error before the fatal message.
  if (first_disorder(table)) {
    run.console.err(sorting_error_dump(table, run.edition.output));
    fatal_error_path(run, "sorting error, aborting...");
  }
}

}  // namespace korvante
