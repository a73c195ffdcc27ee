#include "lineshape_simd.h"

#include <algorithm>
#include <cmath>

#include "broadening.h"
#include "fast_exp.h"

#if defined(__x86_64__)
// GCC 12's AVX-512 header seeds some results with a self-initialised
// "undefined" register, which -Wuninitialized reports at every use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace korvante {

namespace {

constexpr double kEpsDivisor = 0.0348;
// Quotients by reciprocal and correction (the vector kernels) are only formed
// for operands within these bounds; elsewhere the kernels divide.
constexpr double kTermBound = 0x1p100;   // |each per-row value| within [2^-100, 2^100]
constexpr double kLeastSquare = 0x1p-400;  // d * d at least this
constexpr double kExponentBound = 200.0;   // -x at most this, so exp(x) > 2^-289

// Rows whose blocks of grid points reuse the formed row values; a larger
// table forms them again for every block of grid points.
constexpr std::size_t kChunkRows = 32768;
// Lanes that a kernel sums side by side; blocks are padded to a multiple.
constexpr std::size_t kLaneGroup = 16;

bool moderate(double v) { return std::abs(v) >= 1.0 / kTermBound && std::abs(v) <= kTermBound; }

using Kernel = void (*)(const RowTerms& rows, const double* egrid, std::size_t lanes, double* eps, double* deps,
                        bool lorentz);

// The straightforward sums with the row values formed once.
void portable_kernel(const RowTerms& rows, const double* egrid, std::size_t lanes, double* eps, double* deps,
                     bool lorentz) {
  for (std::size_t n = 0; n < lanes; ++n) {
    double sum_eps = eps[n];
    double sum_deps = deps[n];
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const double d = egrid[n] - rows.energy[k];
      const double g = lorentz ? rows.normal[k] / ((d * d) + rows.denominator[k])
                               : fast_exp(-((d * d) / rows.denominator[k])) * rows.normal[k];
      sum_deps = sum_deps + (g * rows.rotatory[k]) / rows.q[k];
      sum_eps = sum_eps + (g * rows.oscillator[k]) / kEpsDivisor;
    }
    eps[n] = sum_eps;
    deps[n] = sum_deps;
  }
}

#if defined(__x86_64__)

#define KORVANTE_AVX512 __attribute__((target("avx512f")))

KORVANTE_AVX512 __m512d splat(double v) { return _mm512_set1_pd(v); }

// fast_exp in eight lanes, operation for operation.
KORVANTE_AVX512 __m512d exp8(__m512d x) {
  using namespace exp_detail;
  // max and min return their second operand when either is a NaN, so a NaN stays.
  x = _mm512_min_pd(splat(kMaxArg), _mm512_max_pd(splat(kMinArg), x));
  const __m512d shift = splat(kShift);
  const __m512d kd = _mm512_add_pd(_mm512_mul_pd(x, splat(kInvLn2N)), shift);
  const __m512d kf = _mm512_sub_pd(kd, shift);
  const __m512d r = _mm512_sub_pd(_mm512_sub_pd(x, _mm512_mul_pd(kf, splat(kLn2HiN))), _mm512_mul_pd(kf, splat(kLn2LoN)));
  const __m512i k = _mm512_sub_epi64(_mm512_castpd_si512(kd), _mm512_castpd_si512(shift));
  const __m512i e = _mm512_srai_epi64(k, kTableBits);
  // The low four bits of k pick one of the sixteen entries held in two registers.
  const __m512d power = _mm512_permutex2var_pd(_mm512_loadu_pd(kPower), k, _mm512_loadu_pd(kPower + 8));
  const __m512d tail = _mm512_permutex2var_pd(_mm512_loadu_pd(kTail), k, _mm512_loadu_pd(kTail + 8));

  const __m512d r2 = _mm512_mul_pd(r, r);
  const __m512d r4 = _mm512_mul_pd(r2, r2);
  const __m512d p23 = _mm512_add_pd(splat(kC2), _mm512_mul_pd(r, splat(kC3)));
  const __m512d p47 = _mm512_add_pd(_mm512_add_pd(splat(kC4), _mm512_mul_pd(r, splat(kC5))),
                                    _mm512_mul_pd(r2, _mm512_add_pd(splat(kC6), _mm512_mul_pd(r, splat(kC7)))));
  const __m512d tmp =
      _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(tail, r), _mm512_mul_pd(r2, p23)), _mm512_mul_pd(r4, p47));

  const __mmask8 low = _mm512_cmplt_epi64_mask(e, _mm512_set1_epi64(kLowestPlain));
  const __mmask8 high = _mm512_cmpgt_epi64_mask(e, _mm512_set1_epi64(kHighestPlain));
  if ((low | high) == 0) {
    const __m512d scale = _mm512_castsi512_pd(_mm512_add_epi64(_mm512_castpd_si512(power), _mm512_slli_epi64(e, 52)));
    return _mm512_add_pd(scale, _mm512_mul_pd(scale, tmp));
  }
  __m512i late = _mm512_mask_blend_epi64(low, _mm512_setzero_si512(), _mm512_set1_epi64(-kOutOfRangeScale));
  late = _mm512_mask_blend_epi64(high, late, _mm512_set1_epi64(kOutOfRangeScale));
  const __m512d scale = _mm512_castsi512_pd(
      _mm512_add_epi64(_mm512_castpd_si512(power), _mm512_slli_epi64(_mm512_sub_epi64(e, late), 52)));
  const __m512d y = _mm512_add_pd(scale, _mm512_mul_pd(scale, tmp));
  const __m512d late_power =
      _mm512_castsi512_pd(_mm512_slli_epi64(_mm512_add_epi64(late, _mm512_set1_epi64(1023)), 52));
  return _mm512_mul_pd(y, late_power);
}

// a / b, correctly rounded, from y = 1.0 / b (correctly rounded): q0 = a y is
// within 1.5 units in the last place of a / b; one correction q0 + (a - b q0) y
// makes it faithful, and then, by Markstein's theorem, a second gives the
// correctly rounded quotient, since the remainder a - b q1 is then exact. It
// holds while a, b, the quotient and the remainders stay far inside the
// normal range, which the callers ensure.
KORVANTE_AVX512 __m512d divide_by_reciprocal(__m512d a, __m512d b, __m512d y) {
  const __m512d q0 = _mm512_mul_pd(a, y);
  const __m512d q1 = _mm512_fmadd_pd(_mm512_fnmadd_pd(q0, b, a), y, q0);
  return _mm512_fmadd_pd(_mm512_fnmadd_pd(q1, b, a), y, q1);
}

struct Row8 {
  __m512d energy, oscillator, rotatory, denominator, normal, q, inverse_denominator, inverse_q;
};

KORVANTE_AVX512 __m512d negate(__m512d v) {
  return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(v), _mm512_set1_epi64(INT64_MIN)));
}

// One row's Gaussian terms added to the sums of eight grid points.
template <bool kByReciprocal>
KORVANTE_AVX512 void add_gaussian(const Row8& row, __m512d dd, __m512d& eps, __m512d& deps) {
  const __m512d eps_divisor = splat(kEpsDivisor);
  __m512d x, deps_term, eps_term, g;
  if constexpr (kByReciprocal) {
    x = negate(divide_by_reciprocal(dd, row.denominator, row.inverse_denominator));
    g = _mm512_mul_pd(exp8(x), row.normal);
    deps_term = divide_by_reciprocal(_mm512_mul_pd(g, row.rotatory), row.q, row.inverse_q);
    eps_term = divide_by_reciprocal(_mm512_mul_pd(g, row.oscillator), eps_divisor, splat(1.0 / kEpsDivisor));
  } else {
    x = negate(_mm512_div_pd(dd, row.denominator));
    g = _mm512_mul_pd(exp8(x), row.normal);
    deps_term = _mm512_div_pd(_mm512_mul_pd(g, row.rotatory), row.q);
    eps_term = _mm512_div_pd(_mm512_mul_pd(g, row.oscillator), eps_divisor);
  }
  deps = _mm512_add_pd(deps, deps_term);
  eps = _mm512_add_pd(eps, eps_term);
}

KORVANTE_AVX512 void add_lorentzian(const Row8& row, __m512d dd, __m512d& eps, __m512d& deps) {
  const __m512d g = _mm512_div_pd(row.normal, _mm512_add_pd(dd, row.denominator));
  deps = _mm512_add_pd(deps, _mm512_div_pd(_mm512_mul_pd(g, row.rotatory), row.q));
  eps = _mm512_add_pd(eps, _mm512_div_pd(_mm512_mul_pd(g, row.oscillator), splat(kEpsDivisor)));
}

// Sixteen grid points at a time, in two registers, so that two independent
// chains of each row are in flight.
__attribute__((target("avx512f"))) void avx512_kernel(const RowTerms& rows, const double* egrid, std::size_t lanes, double* eps,
                                   double* deps, bool lorentz) {
  const __m512d least = splat(kLeastSquare);
  for (std::size_t n = 0; n < lanes; n += kLaneGroup) {
    const __m512d grid_a = _mm512_loadu_pd(egrid + n);
    const __m512d grid_b = _mm512_loadu_pd(egrid + n + 8);
    __m512d eps_a = _mm512_loadu_pd(eps + n), eps_b = _mm512_loadu_pd(eps + n + 8);
    __m512d deps_a = _mm512_loadu_pd(deps + n), deps_b = _mm512_loadu_pd(deps + n + 8);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const Row8 row{splat(rows.energy[k]),      splat(rows.oscillator[k]), splat(rows.rotatory[k]),
                     splat(rows.denominator[k]), splat(rows.normal[k]),     splat(rows.q[k]),
                     splat(rows.inverse_denominator[k]), splat(rows.inverse_q[k])};
      const __m512d d_a = _mm512_sub_pd(grid_a, row.energy);
      const __m512d d_b = _mm512_sub_pd(grid_b, row.energy);
      const __m512d dd_a = _mm512_mul_pd(d_a, d_a);
      const __m512d dd_b = _mm512_mul_pd(d_b, d_b);
      if (lorentz) {
        add_lorentzian(row, dd_a, eps_a, deps_a);
        add_lorentzian(row, dd_b, eps_b, deps_b);
        continue;
      }
      // Near the line (and for rows of moderate values) every operand of the
      // three quotients stays far inside the normal range.
      const __m512d limit = splat(rows.near_limit[k]);
      const __mmask8 near_a = _mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask(dd_a, least, _CMP_GE_OQ), dd_a, limit, _CMP_LE_OQ);
      const __mmask8 near_b = _mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask(dd_b, least, _CMP_GE_OQ), dd_b, limit, _CMP_LE_OQ);
      if ((near_a & near_b) == 0xff) {
        add_gaussian<true>(row, dd_a, eps_a, deps_a);
        add_gaussian<true>(row, dd_b, eps_b, deps_b);
      } else {
        add_gaussian<false>(row, dd_a, eps_a, deps_a);
        add_gaussian<false>(row, dd_b, eps_b, deps_b);
      }
    }
    _mm512_storeu_pd(eps + n, eps_a);
    _mm512_storeu_pd(eps + n + 8, eps_b);
    _mm512_storeu_pd(deps + n, deps_a);
    _mm512_storeu_pd(deps + n + 8, deps_b);
  }
}

bool has_avx512() { return __builtin_cpu_supports("avx512f"); }

__attribute__((target("avx512f"))) void avx512_divide(const double* a, const double* b, double* quotient,
                                                      std::size_t n) {
  for (std::size_t i = 0; i < n; i += 8) {
    const __m512d divisor = _mm512_loadu_pd(b + i);
    const __m512d inverse = _mm512_div_pd(splat(1.0), divisor);
    _mm512_storeu_pd(quotient + i, divide_by_reciprocal(_mm512_loadu_pd(a + i), divisor, inverse));
  }
}

#else

bool has_avx512() { return false; }

#endif

Kernel kernel_of(LanePath path) {
#if defined(__x86_64__)
  if (path == LanePath::Avx512) return avx512_kernel;
#endif
  (void)path;
  return portable_kernel;
}

}  // namespace

std::vector<LanePath> available_lane_paths() {
  std::vector<LanePath> paths{LanePath::Portable};
  if (has_avx512()) paths.push_back(LanePath::Avx512);
  return paths;
}

bool divide_by_reciprocal_in_lanes(const double* a, const double* b, double* quotient, std::size_t n) {
#if defined(__x86_64__)
  if (has_avx512()) {
    avx512_divide(a, b, quotient, n);
    return true;
  }
#endif
  (void)a, (void)b, (void)quotient, (void)n;
  return false;
}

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
  if (rows <= kChunkRows) form_rows(0, rows);
}

void DoubleSpectrum::form_rows(std::size_t first_row, std::size_t count) {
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
  const Kernel kernel = kernel_of(path_);
  const auto rows = static_cast<std::size_t>(table_.rows());
  for (std::size_t row = 0; row < rows; row += kChunkRows) {
    form_rows(row, std::min(kChunkRows, rows - row));
    kernel(rows_, grid, lanes, sum_eps, sum_deps, settings_.lorentz);
  }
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
