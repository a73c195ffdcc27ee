// korvante-qx's grid loop (grid_point<ExtendedArithmetic>) against a bare
// loop of the same x87 operations on the same table, and sort_by_energy on a
// million rows of four-decimal energies.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "broadening.h"
#include "edition.h"
#include "random_table.h"
#include "sort.h"
#include "table.h"

namespace {

using namespace korvante;

// A grid of 201 points (n = 0..200) over 2000 rows: 402,000 row terms per pass of either loop.
constexpr std::int32_t kRows = 2000;
constexpr std::int32_t kPoints = 200;

// Fixed-width-free settings shared by both loops: a margin of 3 × 0.15 = 0.45 eV, and nexcit set
// to the last row, so on the sorted table the grid spans the lowest to the highest energy.
SpectrumSettings qx_settings(const Results& table) {
  SpectrumSettings s;
  s.npoints = kPoints;
  s.nexcit = table.rows();
  s.border = 3.0;
  s.empirical = true;
  s.sharpen = 1.0;
  s.evtocm = kKorvanteQx.evtocm;
  s.wcoef = kKorvanteQx.wcoef;
  return s;
}

void BM_QxGridLoop(benchmark::State& state) {
  Results table = random_table(kRows);
  // Sorting comes first because energy_grid takes row 1 as the lowest energy.
  sort_by_energy(table);
  const SpectrumSettings s = qx_settings(table);
  const Grid grid = energy_grid<ExtendedArithmetic>(s, table);
  for (auto _ : state) {
    // Each point's result goes through DoNotOptimize so that no point's sums can be dropped as
    // unused.
    for (std::int32_t n = 0; n <= kPoints; ++n) benchmark::DoNotOptimize(grid_point<ExtendedArithmetic>(grid, n, s, table));
  }
  state.SetItemsProcessed(state.iterations() * kRows * (kPoints + 1));
}
BENCHMARK(BM_QxGridLoop);

// The same operations written out in one loop, with nothing around them.
void BM_BareX87Loop(benchmark::State& state) {
  // The same seed-1 table, settings and grid as BM_QxGridLoop, so the two timings compare
  // identical work.
  Results table = random_table(kRows);
  sort_by_energy(table);
  const SpectrumSettings s = qx_settings(table);
  const Grid grid = energy_grid<ExtendedArithmetic>(s, table);
  const double* energy = table.column(kEnergy);
  const double* oscillator = table.column(kOscillator);
  const double* rotatory = table.column(kRotatory);
  for (auto _ : state) {
    for (std::int32_t n = 0; n <= kPoints; ++n) {
      // The point's energy is rounded to double before use, as grid_point stores it, and d is
      // taken from that rounded value.
      const double egrid = static_cast<double>(static_cast<long double>(n) * grid.step + grid.start);
      double eps = 0.0, deps = 0.0;
      for (std::int32_t k = 0; k < kRows; ++k) {
        const long double e = energy[k];
        // The 1.0L factor is the rfactor of 1 that qx_settings leaves at its default.
        const double r = static_cast<double>(1.0L * rotatory[k]);
        // The korvante-qx empirical width with evtocm 8066 and sharpen 1 written in, rounded to
        // double as ExtendedArithmetic::empirical_width rounds it.
        const long double w = static_cast<double>(std::sqrt(e * 8066.0L) * 0.0009298289114802877L / 1.0L);
        const long double d = egrid - e;
        const long double x = (d * d) / ((w * w) + (w * w));
        const long double g = x87_exp(-x) * (1.0L / (w * 2.506628274631083L));
        const long double q = 22.97L / e;
        // Both sums are rounded to double after every row, as grid_point stores point.deps and
        // point.eps.
        deps = static_cast<double>(deps + (r * g) / q);
        eps = static_cast<double>(eps + (g * oscillator[k]) * 28.73563218390805L);
      }
      benchmark::DoNotOptimize(eps);
      benchmark::DoNotOptimize(deps);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows * (kPoints + 1));
}
BENCHMARK(BM_BareX87Loop);

// Timing is paused while each iteration draws a fresh unsorted million-row table, so only the sort
// is measured and it never meets an already sorted table.
void BM_SortByEnergy(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Results table = random_table(1000000);
    state.ResumeTiming();
    sort_by_energy(table);
    // Reading one sorted element keeps the sort from being treated as dead work.
    benchmark::DoNotOptimize(table.at(1, kEnergy));
  }
}
BENCHMARK(BM_SortByEnergy)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
