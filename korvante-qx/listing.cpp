#include "listing.h"

#include "records_in.h"
#include "steps.h"
#include "stick_spectrum.h"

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

void read_two_source_listing(Run& run, LineReader& input, LineReader* spectrum, const Plot& plot,
                             const RunState& state, Results& table) {
  const InputProfile profile = run.edition.input;
  const OutputStyle& style = run.edition.output;
  InputStream in{input, 5, "standard input"};
  double discarded = 0.0;  // the running index of each "spectrum" record

  table.use_only_columns({kEnergy, kOscillator, kRotatory});
  check(run, run.impulses.write_line(impulses_header(style)));
  std::int32_t first = 1;
  for (int s = 1; s <= state.nsym; ++s) {
    const std::int32_t count = plot.nsyme[s - 1];
    const std::int32_t end = first + count;

    check(run, skip_lines(in, s == 1 ? kLinesBeforeFirstSymmetry : kLinesBeforeLaterSymmetry, profile));
    if (spectrum != nullptr) {
      InputStream spec{*spectrum, 10, "spectrum"};
      check(run, skip_lines(spec, kSpectrumLinesBeforeSymmetry, profile));
    }
    for (std::int32_t k = first; k < end; ++k) {
      const InputItem energy_and_r[] = {&table.at(k, kEnergy), &table.at(k, kRotatory)};
      check(run, read_record(in, energy_and_r, profile));
      if (is_true(plot.ev)) {
        table.at(k, kEnergy) = stored(static_cast<long double>(table.at(k, kEnergy)) * kEvPerWavenumber);
      }
      if (spectrum != nullptr) {
        InputStream spec{*spectrum, 10, "spectrum"};
        const InputItem index_and_f[] = {&discarded, &table.at(k, kOscillator)};
        check(run, read_record(spec, index_and_f, profile));
      }
    }

    const long double degeneracy = plot.ndegen[s - 1];
    for (std::int32_t k = first; k < end; ++k) {
      table.at(k, kOscillator) = stored(degeneracy * table.at(k, kOscillator));
      table.at(k, kRotatory) = stored(degeneracy * table.at(k, kRotatory) * state.rsign);
    }
    write_symmetry_block(run, s, table, first, count, state.rfactor);
    first = end;
  }
}

}  // namespace korvante
