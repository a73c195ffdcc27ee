#include "listing.h"

#include "records_in.h"
#include "steps.h"
#include "stick_spectrum.h"

namespace korvante {

namespace {

// Lines of headings that the quantum-chemistry listing carries around each block.
constexpr int kHeadingLines = 7;
constexpr int kTrailingLines = 2;

}  // namespace

void read_listing(Run& run, LineReader& input, const Plot& plot, const RunState& state, Results& table) {
  const InputProfile profile = run.edition.input;
  const OutputStyle& style = run.edition.output;
  InputStream in{input, 5, "standard input"};
  std::int32_t index = 0;   // the running number that leads each record
  double discarded = 0.0;

  table.use_only_columns({kEnergy, kOscillator, 3, kRotatory, 7, 8, 9});
  check(run, run.impulses.write_line(impulses_header(style)));
  std::int32_t first = 1;
  for (int u = 1; u <= state.nsym; ++u) {
    const std::int32_t count = plot.nsyme[u - 1];
    const std::int32_t end = first + count;

    check(run, skip_lines(in, kHeadingLines, profile));
    for (std::int32_t k = first; k < end; ++k) {
      const InputItem items[] = {&index, &discarded, &table.at(k, kEnergy), &table.at(k, kOscillator), &table.at(k, 3)};
      check(run, read_record(in, items, profile));
    }
    check(run, skip_lines(in, kHeadingLines, profile));
    for (std::int32_t k = first; k < end; ++k) {
      const InputItem items[] = {&index, &table.at(k, kRotatory), &table.at(k, 7), &table.at(k, 8), &table.at(k, 9)};
      check(run, read_record(in, items, profile));
    }
    check(run, skip_lines(in, kTrailingLines, profile));

    const double degeneracy = plot.ndegen[u - 1];
    for (std::int32_t k = first; k < end; ++k) {
      table.at(k, kOscillator) = table.at(k, kOscillator) * degeneracy;
      table.at(k, kRotatory) = (degeneracy * table.at(k, kRotatory)) * state.rsign;
    }
    write_symmetry_block(run, u, table, first, count, state.rfactor);
    first = end;
  }
}

}  // namespace korvante
