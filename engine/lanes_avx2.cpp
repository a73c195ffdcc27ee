// korvante3's sums in AVX2 lanes, with FMA: four grid points a register.
#if defined(__x86_64__)

#include <array>
#include <cstddef>
#include <cstdint>

#include <immintrin.h>

#include "fast_exp.h"
#include "lane_paths.h"
#include "lineshape_simd.h"

namespace korvante::lanes {
namespace {

// exp_detail's table with each power beside its tail, so that one 16-byte
// load fetches both.
alignas(16) constexpr std::array<double, 2 * exp_detail::kTableSize> kPowerTail = [] {
  std::array<double, 2 * exp_detail::kTableSize> table{};
  for (int i = 0; i < exp_detail::kTableSize; ++i) {
    table[2 * i] = exp_detail::kPower[i];
    table[2 * i + 1] = exp_detail::kTail[i];
  }
  return table;
}();

}  // namespace
}  // namespace korvante::lanes

// Everything above is compiled for every processor; from here on, for AVX2 with FMA.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

#include "lane_kernel.h"

namespace korvante::lanes {

namespace {

struct Avx2 {
  static constexpr std::size_t kWidth = 4;
  using Real = __m256d;
  using Int = __m256i;
  using Mask = __m256i;  // every bit of a lane set, or none

  KORVANTE_LANES_INLINE static Real splat(double v) { return _mm256_set1_pd(v); }
  KORVANTE_LANES_INLINE static Int splat_int(std::int64_t v) { return _mm256_set1_epi64x(v); }
  KORVANTE_LANES_INLINE static Real load(const double* p) { return _mm256_loadu_pd(p); }
  KORVANTE_LANES_INLINE static void store(double* p, Real v) { _mm256_storeu_pd(p, v); }

  KORVANTE_LANES_INLINE static Real add(Real a, Real b) { return _mm256_add_pd(a, b); }
  KORVANTE_LANES_INLINE static Real sub(Real a, Real b) { return _mm256_sub_pd(a, b); }
  KORVANTE_LANES_INLINE static Real mul(Real a, Real b) { return _mm256_mul_pd(a, b); }
  KORVANTE_LANES_INLINE static Real div(Real a, Real b) { return _mm256_div_pd(a, b); }
  KORVANTE_LANES_INLINE static Real min(Real a, Real b) { return _mm256_min_pd(a, b); }
  KORVANTE_LANES_INLINE static Real max(Real a, Real b) { return _mm256_max_pd(a, b); }
  KORVANTE_LANES_INLINE static Real fused(Real a, Real b, Real c) { return _mm256_fmadd_pd(a, b, c); }
  KORVANTE_LANES_INLINE static Real fused_negated(Real a, Real b, Real c) { return _mm256_fnmadd_pd(a, b, c); }
  KORVANTE_LANES_INLINE static Real negate(Real v) { return real(_mm256_xor_si256(bits(v), splat_int(INT64_MIN))); }

  KORVANTE_LANES_INLINE static Int bits(Real v) { return _mm256_castpd_si256(v); }
  KORVANTE_LANES_INLINE static Real real(Int v) { return _mm256_castsi256_pd(v); }
  KORVANTE_LANES_INLINE static Int add_int(Int a, Int b) { return _mm256_add_epi64(a, b); }
  KORVANTE_LANES_INLINE static Int sub_int(Int a, Int b) { return _mm256_sub_epi64(a, b); }
  template <int kBits>
  KORVANTE_LANES_INLINE static Int shift_left(Int v) {
    return _mm256_slli_epi64(v, kBits);
  }
  // AVX2 shifts 64-bit lanes logically only. With the sign bit flipped, v
  // reads as v + 2^63 unsigned; shifted, that is floor(v / 2^n) + 2^(63 - n),
  // and the subtraction leaves the arithmetic shift, for every v.
  template <int kBits>
  KORVANTE_LANES_INLINE static Int shift_right(Int v) {
    const Int biased = _mm256_srli_epi64(_mm256_xor_si256(v, splat_int(INT64_MIN)), kBits);
    return sub_int(biased, splat_int(std::int64_t{1} << (63 - kBits)));
  }

  KORVANTE_LANES_INLINE static Mask less_int(Int a, Int b) { return _mm256_cmpgt_epi64(b, a); }
  KORVANTE_LANES_INLINE static Mask greater_int(Int a, Int b) { return _mm256_cmpgt_epi64(a, b); }
  KORVANTE_LANES_INLINE static Mask at_least(Real a, Real b) { return bits(_mm256_cmp_pd(a, b, _CMP_GE_OQ)); }
  KORVANTE_LANES_INLINE static Mask at_most(Real a, Real b) { return bits(_mm256_cmp_pd(a, b, _CMP_LE_OQ)); }
  KORVANTE_LANES_INLINE static Mask both(Mask a, Mask b) { return _mm256_and_si256(a, b); }
  KORVANTE_LANES_INLINE static Mask either(Mask a, Mask b) { return _mm256_or_si256(a, b); }
  KORVANTE_LANES_INLINE static bool any(Mask m) { return _mm256_movemask_pd(real(m)) != 0; }
  KORVANTE_LANES_INLINE static bool all(Mask m) { return _mm256_movemask_pd(real(m)) == 0xf; }
  KORVANTE_LANES_INLINE static Int select_int(Mask m, Int a, Int b) { return _mm256_blendv_epi8(b, a, m); }

  // Four scalar indices into the interleaved table, then each (power, tail)
  // pair unpacked into its register: faster here than the hardware gather or
  // permutes across the lanes.
  KORVANTE_LANES_INLINE static void table(Int k, Real& power, Real& tail) {
    const __m128i low = _mm256_castsi256_si128(k);
    const __m128i high = _mm256_extracti128_si256(k, 1);
    const auto pair = [](std::int64_t i) { return _mm_load_pd(kPowerTail.data() + 2 * (i & 15)); };
    const __m256d even = _mm256_set_m128d(pair(_mm_cvtsi128_si64(high)), pair(_mm_cvtsi128_si64(low)));
    const __m256d odd = _mm256_set_m128d(pair(_mm_extract_epi64(high, 1)), pair(_mm_extract_epi64(low, 1)));
    power = _mm256_unpacklo_pd(even, odd);
    tail = _mm256_unpackhi_pd(even, odd);
  }
};

}  // namespace

// One register a pass: two or more spill the sixteen registers and run slower.
void avx2_sums(const RowTerms& rows, const double* egrid, std::size_t lanes, double* eps, double* deps, bool lorentz) {
  sum_lanes<Avx2, 1>(rows, egrid, lanes, eps, deps, lorentz);
}

void avx2_divide(const double* a, const double* b, double* quotient, std::size_t n) {
  divide_lanes<Avx2>(a, b, quotient, n);
}

}  // namespace korvante::lanes

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
