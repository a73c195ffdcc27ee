/*
 * Reads korvante-qx's listing symmetry by symmetry, pairing each record of standard input with one
 * of "spectrum" when that file is open, then scales f and R in the table and writes that
 * symmetry's block to impulses.dat before reading the next. Row numbers run on across symmetries,
 * so symmetries with counts 3 and 2 fill rows 1..3 and 4..5.
 */
#include "listing.h"

#include "impulses.h"
#include "records_in.h"
#include "steps.h"

namespace korvante {

namespace {

constexpr int kLinesBeforeFirstSymmetry = 3;
constexpr int kLinesBeforeLaterSymmetry = 2;
constexpr int kSpectrumLinesBeforeSymmetry = 4;
// eV per wavenumber: the double nearest 1/8066.
constexpr double kEvPerWavenumber = 0.0001239771881973717;

// korvante-qx scales in x87 extended precision and rounds only the stored value.
double stored(long double x) { return static_cast<double>(x); }

}  // namespace

std::optional<RunError> read_two_source_symmetry(InputStream& in, InputStream* spectrum, bool wavenumbers,
                                                 Results& table, std::int32_t symmetry, std::int32_t first,
                                                 std::int32_t count, InputProfile profile) {
  double discarded = 0.0;  // the running index of each "spectrum" record
  // Symmetry 1 follows three heading lines of standard input and each later symmetry two;
  // "spectrum" has four lines before every symmetry.
  const int skipped = symmetry == 1 ? kLinesBeforeFirstSymmetry : kLinesBeforeLaterSymmetry;
  if (auto failed = skip_lines(in, skipped, profile)) return failed;
  if (spectrum != nullptr) {
    if (auto failed = skip_lines(*spectrum, kSpectrumLinesBeforeSymmetry, profile)) return failed;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t k = first + i;
    const InputItem energy_and_r[] = {&table.at(k, kEnergy), &table.at(k, kRotatory)};
    if (auto failed = read_record(in, energy_and_r, profile)) return failed;
    // Example: 24000 wavenumbers times kEvPerWavenumber give about 2.9755 eV, rounded to double
    // only once, after the extended-precision product.
    if (wavenumbers) table.at(k, kEnergy) = stored(static_cast<long double>(table.at(k, kEnergy)) * kEvPerWavenumber);
    if (spectrum != nullptr) {
      const InputItem index_and_f[] = {&discarded, &table.at(k, kOscillator)};
      if (auto failed = read_record(*spectrum, index_and_f, profile)) return failed;
    }
  }
  return std::nullopt;
}

void read_two_source_listing(Run& run, LineReader& input, LineReader* spectrum_lines, const Plot& plot,
                             const RunState& state, Results& table) {
  InputStream in{input, 5, "standard input"};
  std::optional<InputStream> spectrum;
  if (spectrum_lines != nullptr) spectrum.emplace(InputStream{*spectrum_lines, 10, "spectrum"});
  table.use_only_columns(kTwoSourceColumns);
  check(run, run.impulses.write_line(impulses_header(run.edition.output)));
  std::int32_t rows_before = 0;  // rows of the symmetries already read
  for (int s = 1; s <= state.nsym; ++s) {
    const std::int32_t first = rows_before + 1;
    const std::int32_t count = plot.nsyme[s - 1];
    check(run, read_two_source_symmetry(in, spectrum ? &*spectrum : nullptr, is_true(plot.ev), table, s, first,
                                        count, run.edition.input));
    // Degeneracy and RSIGN multiply in extended precision, and each stored value is rounded once.
    const long double degeneracy = plot.ndegen[s - 1];
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t k = first + i;
      table.at(k, kOscillator) = stored(degeneracy * table.at(k, kOscillator));
      table.at(k, kRotatory) = stored(degeneracy * table.at(k, kRotatory) * state.rsign);
    }
    // The block is written as soon as this symmetry is scaled, before any sort, so impulses.dat
    // keeps the listing's order.
    write_symmetry_block(run, s, table, first, count, state.rfactor);
    rows_before += count;
  }
}

}  // namespace korvante
