/*
 * Reads korvante3's quantum-chemistry listing: for each symmetry, two passes over its excitations
 * fill columns 1 to 3 and then 6 to 9 of the same rows, after which f and R are scaled by
 * degeneracy and RSIGN and the symmetry's block is written.
 */
#include "listing.h"

#include "impulses.h"
#include "records_in.h"
#include "steps.h"

namespace korvante {

namespace {

// Lines of headings that the quantum-chemistry listing carries around each block.
constexpr int kHeadingLines = 7;
constexpr int kTrailingLines = 2;

}  // namespace

std::optional<RunError> read_symmetry(InputStream& in, Results& table, std::int32_t first, std::int32_t count,
                                      InputProfile profile) {
  // Both passes read each record's leading number into this scratch value and never compare it
  // with the row.
  std::int32_t index = 0;  // the running number that leads each record
  double discarded = 0.0;
  if (auto failed = skip_lines(in, kHeadingLines, profile)) return failed;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t k = first + i;
    // The first pass takes E, f and column 3; the record's second item is dropped.
    const InputItem items[] = {&index, &discarded, &table.at(k, kEnergy), &table.at(k, kOscillator), &table.at(k, 3)};
    if (auto failed = read_record(in, items, profile)) return failed;
  }
  // The second pass revisits the same rows, so its records must come in the first pass's order.
  if (auto failed = skip_lines(in, kHeadingLines, profile)) return failed;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t k = first + i;
    const InputItem items[] = {&index, &table.at(k, kRotatory), &table.at(k, 7), &table.at(k, 8), &table.at(k, 9)};
    if (auto failed = read_record(in, items, profile)) return failed;
  }
  // Two more lines close the symmetry, so the next read starts at the next block's headings.
  return skip_lines(in, kTrailingLines, profile);
}

void read_listing(Run& run, LineReader& input, const Plot& plot, const RunState& state, Results& table) {
  InputStream in{input, 5, "standard input"};
  table.use_only_columns(kListingColumns);
  check(run, run.impulses.write_line(impulses_header(run.edition.output)));
  std::int32_t rows_before = 0;  // rows of the symmetries already read
  for (int u = 1; u <= state.nsym; ++u) {
    const std::int32_t first = rows_before + 1;
    const std::int32_t count = plot.nsyme[u - 1];
    check(run, read_symmetry(in, table, first, count, run.edition.input));
    const double degeneracy = plot.ndegen[u - 1];
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t k = first + i;
      table.at(k, kOscillator) = table.at(k, kOscillator) * degeneracy;
      table.at(k, kRotatory) = (degeneracy * table.at(k, kRotatory)) * state.rsign;
    }
    write_symmetry_block(run, u, table, first, count, state.rfactor);
    rows_before += count;
  }
}

}  // namespace korvante
