// korvante3's sums in AVX-512 lanes: eight grid points a register.
#if defined(__x86_64__)

#include <cstddef>
#include <cstdint>

// GCC 12's AVX-512 header seeds some results with a self-initialised
// "undefined" register, which -Wuninitialized reports at every use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "fast_exp.h"
#include "lane_paths.h"
#include "lineshape_simd.h"

// Everything above is compiled for every processor; from here on, for AVX-512.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif

#include "lane_kernel.h"

namespace korvante::lanes {

namespace {

// The operation set that the templates sum_lanes and divide_lanes are instantiated with: each
// member maps to one AVX-512F intrinsic over eight doubles or eight 64-bit integers, and every
// function here is compiled with the avx512f target pushed above.
struct Avx512 {
  static constexpr std::size_t kWidth = 8;
  using Real = __m512d;
  using Int = __m512i;
  using Mask = __mmask8;

  KORVANTE_LANES_INLINE static Real splat(double v) { return _mm512_set1_pd(v); }
  KORVANTE_LANES_INLINE static Int splat_int(std::int64_t v) { return _mm512_set1_epi64(v); }
  // Unaligned load and store, so callers' arrays need no 64-byte alignment.
  KORVANTE_LANES_INLINE static Real load(const double* p) { return _mm512_loadu_pd(p); }
  KORVANTE_LANES_INLINE static void store(double* p, Real v) { _mm512_storeu_pd(p, v); }

  KORVANTE_LANES_INLINE static Real add(Real a, Real b) { return _mm512_add_pd(a, b); }
  KORVANTE_LANES_INLINE static Real sub(Real a, Real b) { return _mm512_sub_pd(a, b); }
  KORVANTE_LANES_INLINE static Real mul(Real a, Real b) { return _mm512_mul_pd(a, b); }
  KORVANTE_LANES_INLINE static Real div(Real a, Real b) { return _mm512_div_pd(a, b); }
  KORVANTE_LANES_INLINE static Real min(Real a, Real b) { return _mm512_min_pd(a, b); }
  KORVANTE_LANES_INLINE static Real max(Real a, Real b) { return _mm512_max_pd(a, b); }
  // fused computes a * b + c with a single rounding; fused_negated computes -(a * b) + c, also
  // with one rounding.
  KORVANTE_LANES_INLINE static Real fused(Real a, Real b, Real c) { return _mm512_fmadd_pd(a, b, c); }
  KORVANTE_LANES_INLINE static Real fused_negated(Real a, Real b, Real c) { return _mm512_fnmadd_pd(a, b, c); }
  // XOR with INT64_MIN flips only the sign bit of each lane: 2.0 becomes -2.0 and 0.0 becomes
  // -0.0, which 0.0 - v would not give.
  KORVANTE_LANES_INLINE static Real negate(Real v) { return real(_mm512_xor_si512(bits(v), splat_int(INT64_MIN))); }

  // bits and real reinterpret the 512 bits without converting any value.
  KORVANTE_LANES_INLINE static Int bits(Real v) { return _mm512_castpd_si512(v); }
  KORVANTE_LANES_INLINE static Real real(Int v) { return _mm512_castsi512_pd(v); }
  KORVANTE_LANES_INLINE static Int add_int(Int a, Int b) { return _mm512_add_epi64(a, b); }
  KORVANTE_LANES_INLINE static Int sub_int(Int a, Int b) { return _mm512_sub_epi64(a, b); }
  template <int kBits>
  KORVANTE_LANES_INLINE static Int shift_left(Int v) {
    return _mm512_slli_epi64(v, kBits);
  }
  template <int kBits>
  KORVANTE_LANES_INLINE static Int shift_right(Int v) {
    // An arithmetic shift that copies the sign bit, so -8 shifted right by 2 gives -2 rather than
    // a large positive number.
    return _mm512_srai_epi64(v, kBits);
  }

  KORVANTE_LANES_INLINE static Mask less_int(Int a, Int b) { return _mm512_cmplt_epi64_mask(a, b); }
  KORVANTE_LANES_INLINE static Mask greater_int(Int a, Int b) { return _mm512_cmpgt_epi64_mask(a, b); }
  // The ordered quiet predicates are false in any lane holding a NaN, so such a lane is set in
  // neither at_least nor at_most.
  KORVANTE_LANES_INLINE static Mask at_least(Real a, Real b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  KORVANTE_LANES_INLINE static Mask at_most(Real a, Real b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ); }
  KORVANTE_LANES_INLINE static Mask both(Mask a, Mask b) { return static_cast<Mask>(a & b); }
  KORVANTE_LANES_INLINE static Mask either(Mask a, Mask b) { return static_cast<Mask>(a | b); }
  KORVANTE_LANES_INLINE static bool any(Mask m) { return m != 0; }
  // Eight lanes use the eight mask bits, so 0xff means every lane is set.
  KORVANTE_LANES_INLINE static bool all(Mask m) { return m == 0xff; }
  // The intrinsic takes its third operand where a mask bit is set, so the operands are swapped to
  // give a in the set lanes and b elsewhere.
  KORVANTE_LANES_INLINE static Int select_int(Mask m, Int a, Int b) { return _mm512_mask_blend_epi64(m, b, a); }

  // The low four bits of k pick one of the sixteen entries held in two registers.
  KORVANTE_LANES_INLINE static void table(Int k, Real& power, Real& tail) {
    // The index's bit 3 chooses between the register loaded from kPower and the one from kPower +
    // 8, and bits 0 to 2 choose the lane; k = 11 yields kPower[11]. Each table must therefore hold
    // at least sixteen doubles.
    power = _mm512_permutex2var_pd(load(exp_detail::kPower), k, load(exp_detail::kPower + 8));
    tail = _mm512_permutex2var_pd(load(exp_detail::kTail), k, load(exp_detail::kTail + 8));
  }
};

}  // namespace

// Two registers a pass: the 32 registers hold both chains of each row.
void avx512_sums(const RowTerms& rows, const double* egrid, std::size_t lanes, double* eps, double* deps,
                 bool lorentz) {
  sum_lanes<Avx512, 2>(rows, egrid, lanes, eps, deps, lorentz);
}

// The same division that divide_by_reciprocal_in_lanes reaches through entries_of, here with eight
// quotients per register.
void avx512_divide(const double* a, const double* b, double* quotient, std::size_t n) {
  divide_lanes<Avx512>(a, b, quotient, n);
}

}  // namespace korvante::lanes

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
