// korvante3's sums of the job NP 2000 x NPOINTS 100000, in each lane path
// that this machine has, for the Gaussian of the empirical width and for the
// Lorentzian: the same table and the same grid, walked in the blocks that
// the program sums.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "broadening.h"
#include "edition.h"
#include "lineshape_simd.h"
#include "random_table.h"
#include "sort.h"
#include "table.h"

namespace {

using namespace korvante;

constexpr std::int32_t kRows = 2000;
constexpr std::int32_t kPoints = 100000;

Results job_table() {
  Results table = random_table(kRows);
  sort_by_energy(table);
  return table;
}

// The settings of the job: empirical width, default BORDER and SHARPEN, and
// with LORENTZ the doubled SHARPEN's halving.
SpectrumSettings job_settings(bool lorentz) {
  SpectrumSettings s;
  s.npoints = kPoints;
  s.nexcit = kRows;
  s.border = 3.0;
  s.empirical = true;
  s.lorentz = lorentz;
  s.sharpen = lorentz ? 0.5 : 1.0;
  s.evtocm = kKorvante3.evtocm;
  s.wcoef = kKorvante3.wcoef;
  return s;
}

const char* path_name(LanePath path) {
  switch (path) {
    case LanePath::Portable: return "portable";
    case LanePath::Avx2: return "avx2";
    case LanePath::Avx512: return "avx512";
  }
  return "?";
}

void BM_Korvante3Sums(benchmark::State& state, LanePath path, bool lorentz) {
  const Results table = job_table();
  const SpectrumSettings s = job_settings(lorentz);
  const Grid grid = energy_grid<DoubleArithmetic>(s, table);
  std::vector<double> egrid(DoubleSpectrum::kBlock), eps(DoubleSpectrum::kBlock), deps(DoubleSpectrum::kBlock);
  for (auto _ : state) {
    DoubleSpectrum sums(s, table, grid, path);
    for (std::int32_t first = 0; first <= kPoints; first += DoubleSpectrum::kBlock) {
      const std::int32_t count = std::min(DoubleSpectrum::kBlock, kPoints - first + 1);
      sums.sum_block(first, count, egrid.data(), eps.data(), deps.data());
      benchmark::DoNotOptimize(eps.data());
      benchmark::DoNotOptimize(deps.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t{kRows} * (kPoints + 1));
}

}  // namespace

// One benchmark per path that this machine has, named
// BM_Korvante3Sums/<gaussian|lorentzian>/<portable|avx2|avx512>.
int main(int argc, char** argv) {
  for (const bool lorentz : {false, true}) {
    for (const LanePath path : available_lane_paths()) {
      const std::string name =
          std::string("BM_Korvante3Sums/") + (lorentz ? "lorentzian/" : "gaussian/") + path_name(path);
      benchmark::RegisterBenchmark(name.c_str(), BM_Korvante3Sums, path, lorentz)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1)
          ->Repetitions(3);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
