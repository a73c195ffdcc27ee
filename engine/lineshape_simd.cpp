/*
 * Sums line shapes over a block of grid points with a kernel that is chosen by LanePath: a scalar
 * loop, or the AVX2 or AVX-512 entry points. DoubleSpectrum forms the grid-independent terms of
 * each table row into RowTerms, at most kChunkRows rows at a time. sum_block then builds the grid
 * energies, pads them to a multiple of kLaneGroup, and runs the kernel over every chunk in table
 * order, adding into the same eps and deps arrays. A table that fits in one chunk is formed once
 * in the constructor and reused for every block; a larger one is formed again chunk by chunk for
 * each block.
 */
#include "lineshape_simd.h"

#include <algorithm>
#include <cmath>

#include "broadening.h"
#include "fast_exp.h"
#include "lane_paths.h"

namespace korvante {

namespace {

using lanes::kEpsDivisor;
using lanes::kExponentBound;
using lanes::kTermBound;

// Rows whose blocks of grid points reuse the formed row values; a larger
// table forms them again for every block of grid points.
constexpr std::size_t kChunkRows = 32768;

// Zero, infinities and NaN fail this test, since every comparison with NaN is false.
bool moderate(double v) { return std::abs(v) >= 1.0 / kTermBound && std::abs(v) <= kTermBound; }

using Kernel = void (*)(const RowTerms& rows, const double* egrid, std::size_t lanes, double* eps, double* deps,
                        bool lorentz);
using Division = void (*)(const double* a, const double* b, double* quotient, std::size_t n);

// The straightforward sums with the row values formed once.
void portable_kernel(const RowTerms& rows, const double* egrid, std::size_t lanes, double* eps, double* deps,
                     bool lorentz) {
  // Adds onto the values already in eps and deps, so calls over successive row chunks accumulate
  // the full sums.
  for (std::size_t n = 0; n < lanes; ++n) {
    double sum_eps = eps[n];
    double sum_deps = deps[n];
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const double d = egrid[n] - rows.energy[k];
      // Lorentzian: normal / (d² + h²). Gaussian: exp(-d² / (2·width²)) times normal. Here
      // denominator holds h² or 2·width², as form_rows sets it.
      const double g = lorentz ? rows.normal[k] / ((d * d) + rows.denominator[k])
                               : fast_exp(-((d * d) / rows.denominator[k])) * rows.normal[k];
      sum_deps = sum_deps + (g * rows.rotatory[k]) / rows.q[k];
      sum_eps = sum_eps + (g * rows.oscillator[k]) / kEpsDivisor;
    }
    eps[n] = sum_eps;
    deps[n] = sum_deps;
  }
}

struct PathEntries {
  Kernel sums;
  Division divide;  // null for the portable path
};

// Checks no processor features: the caller must pass a path that available_lane_paths listed. Any
// other value, or any path on a non-x86-64 build, gets the scalar kernel and no division.
PathEntries entries_of(LanePath path) {
  switch (path) {
#if defined(__x86_64__)
    case LanePath::Avx2: return {lanes::avx2_sums, lanes::avx2_divide};
    case LanePath::Avx512: return {lanes::avx512_sums, lanes::avx512_divide};
#endif
    default: return {portable_kernel, nullptr};
  }
}

}  // namespace

std::vector<LanePath> available_lane_paths() {
  std::vector<LanePath> paths{LanePath::Portable};
#if defined(__x86_64__)
  // The AVX2 path also requires FMA, because its kernel relies on fused multiply-add.
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) paths.push_back(LanePath::Avx2);
  if (__builtin_cpu_supports("avx512f")) paths.push_back(LanePath::Avx512);
#endif
  return paths;
}

bool divide_by_reciprocal_in_lanes(LanePath path, const double* a, const double* b, double* quotient,
                                   std::size_t n) {
  const Division divide = entries_of(path).divide;
  if (divide == nullptr) return false;
  divide(a, b, quotient, n);
  return true;
}

// Never empty, since Portable is always pushed first; the later entries are the wider paths.
LanePath best_lane_path() { return available_lane_paths().back(); }

DoubleSpectrum::DoubleSpectrum(const SpectrumSettings& s, const Results& table, const Grid& grid, LanePath path)
    : settings_(s), table_(table), start_(grid.start), step_(grid.step), path_(path) {
  const auto rows = static_cast<std::size_t>(table.rows());
  const std::size_t chunk = std::min(rows, kChunkRows);
  for (std::vector<double>* column :
       {&rows_.energy, &rows_.oscillator, &rows_.rotatory, &rows_.denominator, &rows_.normal, &rows_.q,
        &rows_.inverse_denominator, &rows_.inverse_q, &rows_.near_limit}) {
    column->reserve(chunk);
  }
  // A larger table is formed one chunk at a time inside sum_block instead.
  if (rows <= kChunkRows) form_rows(0, rows);
}

void DoubleSpectrum::form_rows(std::size_t first_row, std::size_t count) {
  // With a single chunk, every later call takes this early return. The size check keeps the
  // initial zero bookkeeping from matching a chunk that has not yet been formed.
  if (formed_first_ == first_row && formed_count_ == count && rows_.size() == count) return;
  using A = DoubleArithmetic;
  const SpectrumSettings& s = settings_;
  const double* energy = table_.column(kEnergy) + first_row;
  const double* oscillator = table_.column(kOscillator) + first_row;
  const double* rotatory = table_.column(kRotatory) + first_row;
  rows_.energy.assign(energy, energy + count);
  rows_.oscillator.assign(oscillator, oscillator + count);
  rows_.rotatory.resize(count);
  rows_.denominator.resize(count);
  rows_.normal.resize(count);
  rows_.q.resize(count);
  rows_.inverse_denominator.resize(count);
  rows_.inverse_q.resize(count);
  rows_.near_limit.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    const double e = energy[k];
    const double width = s.empirical ? A::empirical_width(e, s.evtocm, s.wcoef, s.sharpen) : s.sigma;
    rows_.rotatory[k] = s.rfactor * rotatory[k];
    if (s.lorentz) {
      const double h = width / 2.0;
      rows_.denominator[k] = h * h;
      rows_.normal[k] = width / 6.28318530718;
    } else {
      rows_.denominator[k] = (width * width) * 2.0;
      rows_.normal[k] = 1.0 / (2.506628274631083 * width);
    }
    rows_.q[k] = 22.97 / e;
    rows_.inverse_denominator[k] = 1.0 / rows_.denominator[k];
    rows_.inverse_q[k] = 1.0 / rows_.q[k];
    const bool moderate_row = moderate(rows_.denominator[k]) && moderate(rows_.normal[k]) && moderate(rows_.q[k]) &&
                              moderate(rows_.rotatory[k]) && moderate(oscillator[k]);
    // -1 fails every comparison with d * d: such a row is always divided.
    rows_.near_limit[k] = moderate_row ? kExponentBound * rows_.denominator[k] : -1.0;
  }
  formed_first_ = first_row;
  formed_count_ = count;
}

void DoubleSpectrum::sum_block(std::int32_t first, std::int32_t count, double* egrid, double* eps, double* deps) {
  const auto points = static_cast<std::size_t>(count);
  // Rounds up to a multiple of kLaneGroup: count 37 gives (37 + 15) / 16 · 16 = 48 lanes.
  const std::size_t lanes = (points + kLaneGroup - 1) / kLaneGroup * kLaneGroup;
  double grid[kBlock];
  double sum_eps[kBlock];
  double sum_deps[kBlock];
  for (std::size_t n = 0; n < lanes; ++n) {
    // Padding lanes repeat the last point; their sums are dropped.
    const std::int32_t point = first + static_cast<std::int32_t>(std::min(n, points - 1));
    grid[n] = static_cast<double>(point) * step_ + start_;
    sum_eps[n] = 0.0;
    sum_deps[n] = 0.0;
  }
  const Kernel kernel = entries_of(path_).sums;
  const auto rows = static_cast<std::size_t>(table_.rows());
  // With 70000 rows the chunks are 32768, 32768 and 4432 rows, and each is formed again for every
  // block.
  for (std::size_t row = 0; row < rows; row += kChunkRows) {
    form_rows(row, std::min(kChunkRows, rows - row));
    kernel(rows_, grid, lanes, sum_eps, sum_deps, settings_.lorentz);
  }
  // Copies only the real points; padding lanes are dropped.
  std::copy_n(grid, points, egrid);
  std::copy_n(sum_eps, points, eps);
  std::copy_n(sum_deps, points, deps);
}

void DoubleSpectrum::sum_points(GridBlock block, GridPoint* points) {
  double egrid[kBlock], eps[kBlock], deps[kBlock];
  sum_block(block.first, block.count, egrid, eps, deps);
  for (std::int32_t i = 0; i < block.count; ++i) points[i] = double_grid_point(egrid[i], eps[i], deps[i], settings_);
}

}  // namespace korvante
