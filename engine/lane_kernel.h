#pragma once
// korvante3's sums in vector lanes, written once over the lane operations
// that an instruction set supplies. Each lane carries one grid point through
// the operations that fast_exp and DoubleArithmetic write for it, each one
// IEEE double operation rounded as the scalar one is, so every instruction
// set gives the bits of the straightforward loop.
//
// Include this only inside a target region (see lanes_avx2.cpp), after the
// headers that it includes itself: what it defines is then compiled for that
// instruction set alone, and nothing that runs elsewhere is.
//
// An instruction set is a struct `L` of always-inlined static members:
//   kWidth                          doubles in a register
//   Real, Int, Mask                 a register of doubles, of 64-bit integers, a mask of lanes
//   splat, splat_int, load, store
//   add, sub, mul, div, min, max    one IEEE operation in each lane; min and max
//                                   return the second operand where either is a NaN
//   fused(a, b, c)                  a * b + c, rounded once
//   fused_negated(a, b, c)          c - a * b, rounded once
//   negate                          the sign bit flipped
//   bits, real                      a register seen as the other kind
//   add_int, sub_int                64-bit integer arithmetic
//   shift_left<n>, shift_right<n>   64-bit shifts, the right one arithmetic
//   less_int, greater_int           64-bit signed comparisons
//   at_least, at_most               ordered comparisons of doubles
//   both, either, any, all          masks combined and tested
//   select_int(m, a, b)             a where m is set, else b
//   table(k, power, tail)           kPower and kTail at k & 15, in each lane

#include <cstddef>
#include <cstdint>

#include "fast_exp.h"
#include "lane_paths.h"
#include "lineshape_simd.h"

#define KORVANTE_LANES_INLINE inline __attribute__((always_inline))

namespace korvante::lanes {

// fast_exp in each lane, operation for operation.
template <class L>
KORVANTE_LANES_INLINE typename L::Real exp_lanes(typename L::Real x) {
  using namespace exp_detail;
  using Real = typename L::Real;
  using Int = typename L::Int;
  using Mask = typename L::Mask;
  // max and min return their second operand when either is a NaN, so a NaN
  // stays, as it does through the comparisons of fast_exp.
  x = L::min(L::splat(kMaxArg), L::max(L::splat(kMinArg), x));
  const Real shift = L::splat(kShift);
  const Real kd = L::add(L::mul(x, L::splat(kInvLn2N)), shift);
  const Real kf = L::sub(kd, shift);
  const Real r = L::sub(L::sub(x, L::mul(kf, L::splat(kLn2HiN))), L::mul(kf, L::splat(kLn2LoN)));
  const Int k = L::sub_int(L::bits(kd), L::bits(shift));
  const Int e = L::template shift_right<kTableBits>(k);
  Real power, tail;
  L::table(k, power, tail);

  const Real r2 = L::mul(r, r);
  const Real r4 = L::mul(r2, r2);
  const Real p23 = L::add(L::splat(kC2), L::mul(r, L::splat(kC3)));
  const Real p47 = L::add(L::add(L::splat(kC4), L::mul(r, L::splat(kC5))),
                          L::mul(r2, L::add(L::splat(kC6), L::mul(r, L::splat(kC7)))));
  const Real tmp = L::add(L::add(L::add(tail, r), L::mul(r2, p23)), L::mul(r4, p47));

  const Mask low = L::less_int(e, L::splat_int(kLowestPlain));
  const Mask high = L::greater_int(e, L::splat_int(kHighestPlain));
  if (!L::any(L::either(low, high))) {
    const Real scale = L::real(L::add_int(L::bits(power), L::template shift_left<52>(e)));
    return L::add(scale, L::mul(scale, tmp));
  }
  Int late = L::select_int(low, L::splat_int(-kOutOfRangeScale), L::splat_int(0));
  late = L::select_int(high, L::splat_int(kOutOfRangeScale), late);
  const Real scale = L::real(L::add_int(L::bits(power), L::template shift_left<52>(L::sub_int(e, late))));
  const Real y = L::add(scale, L::mul(scale, tmp));
  const Real late_power = L::real(L::template shift_left<52>(L::add_int(late, L::splat_int(1023))));
  return L::mul(y, late_power);
}

// a / b, correctly rounded, from y = 1.0 / b (correctly rounded): q0 = a y is
// within 1.5 units in the last place of a / b; one correction q0 + (a - b q0) y
// makes it faithful, and then, by Markstein's theorem, a second gives the
// correctly rounded quotient, since the remainder a - b q1 is then exact. It
// holds while a, b, the quotient and the remainders stay far inside the
// normal range, which the callers ensure.
template <class L>
KORVANTE_LANES_INLINE typename L::Real divide_by_reciprocal(typename L::Real a, typename L::Real b,
                                                            typename L::Real y) {
  const typename L::Real q0 = L::mul(a, y);
  const typename L::Real q1 = L::fused(L::fused_negated(q0, b, a), y, q0);
  return L::fused(L::fused_negated(q1, b, a), y, q1);
}

// One row's values, the same in every lane.
template <class L>
struct RowLanes {
  typename L::Real energy, oscillator, rotatory, denominator, normal, q, inverse_denominator, inverse_q, near_limit;

  KORVANTE_LANES_INLINE static RowLanes of(const RowTerms& rows, std::size_t k) {
    return {L::splat(rows.energy[k]),      L::splat(rows.oscillator[k]), L::splat(rows.rotatory[k]),
            L::splat(rows.denominator[k]), L::splat(rows.normal[k]),     L::splat(rows.q[k]),
            L::splat(rows.inverse_denominator[k]), L::splat(rows.inverse_q[k]), L::splat(rows.near_limit[k])};
  }
};

// One row's Gaussian terms added to the sums of a register of grid points.
template <class L, bool kByReciprocal>
KORVANTE_LANES_INLINE void add_gaussian(const RowLanes<L>& row, typename L::Real dd, typename L::Real& eps,
                                        typename L::Real& deps) {
  using Real = typename L::Real;
  const Real eps_divisor = L::splat(kEpsDivisor);
  Real deps_term, eps_term;
  if constexpr (kByReciprocal) {
    const Real x = L::negate(divide_by_reciprocal<L>(dd, row.denominator, row.inverse_denominator));
    const Real g = L::mul(exp_lanes<L>(x), row.normal);
    deps_term = divide_by_reciprocal<L>(L::mul(g, row.rotatory), row.q, row.inverse_q);
    eps_term = divide_by_reciprocal<L>(L::mul(g, row.oscillator), eps_divisor, L::splat(1.0 / kEpsDivisor));
  } else {
    const Real x = L::negate(L::div(dd, row.denominator));
    const Real g = L::mul(exp_lanes<L>(x), row.normal);
    deps_term = L::div(L::mul(g, row.rotatory), row.q);
    eps_term = L::div(L::mul(g, row.oscillator), eps_divisor);
  }
  deps = L::add(deps, deps_term);
  eps = L::add(eps, eps_term);
}

template <class L>
KORVANTE_LANES_INLINE void add_lorentzian(const RowLanes<L>& row, typename L::Real dd, typename L::Real& eps,
                                          typename L::Real& deps) {
  const typename L::Real g = L::div(row.normal, L::add(dd, row.denominator));
  deps = L::add(deps, L::div(L::mul(g, row.rotatory), row.q));
  eps = L::add(eps, L::div(L::mul(g, row.oscillator), L::splat(kEpsDivisor)));
}

// The sums of `lanes` grid points, kRegisters registers of them at a time:
// more registers put more independent chains of each row in flight, until
// they no longer fit the register file.
template <class L, std::size_t kRegisters>
KORVANTE_LANES_INLINE void sum_lanes(const RowTerms& rows, const double* egrid, std::size_t lanes, double* eps,
                                     double* deps, bool lorentz) {
  using Real = typename L::Real;
  constexpr std::size_t kPass = L::kWidth * kRegisters;
  static_assert(DoubleSpectrum::kLaneGroup % kPass == 0);
  const Real least = L::splat(kLeastSquare);
  for (std::size_t n = 0; n < lanes; n += kPass) {
    Real grid[kRegisters], sum_eps[kRegisters], sum_deps[kRegisters];
#pragma GCC unroll 4
    for (std::size_t j = 0; j < kRegisters; ++j) {
      grid[j] = L::load(egrid + n + j * L::kWidth);
      sum_eps[j] = L::load(eps + n + j * L::kWidth);
      sum_deps[j] = L::load(deps + n + j * L::kWidth);
    }
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const RowLanes<L> row = RowLanes<L>::of(rows, k);
      Real dd[kRegisters];
#pragma GCC unroll 4
      for (std::size_t j = 0; j < kRegisters; ++j) {
        const Real d = L::sub(grid[j], row.energy);
        dd[j] = L::mul(d, d);
      }
      if (lorentz) {
#pragma GCC unroll 4
        for (std::size_t j = 0; j < kRegisters; ++j) add_lorentzian<L>(row, dd[j], sum_eps[j], sum_deps[j]);
        continue;
      }
      // Near the line (and for rows of moderate values) every operand of the
      // three quotients stays far inside the normal range.
      bool near = true;
#pragma GCC unroll 4
      for (std::size_t j = 0; j < kRegisters; ++j) {
        near = near && L::all(L::both(L::at_least(dd[j], least), L::at_most(dd[j], row.near_limit)));
      }
      if (near) {
#pragma GCC unroll 4
        for (std::size_t j = 0; j < kRegisters; ++j) add_gaussian<L, true>(row, dd[j], sum_eps[j], sum_deps[j]);
      } else {
#pragma GCC unroll 4
        for (std::size_t j = 0; j < kRegisters; ++j) add_gaussian<L, false>(row, dd[j], sum_eps[j], sum_deps[j]);
      }
    }
#pragma GCC unroll 4
    for (std::size_t j = 0; j < kRegisters; ++j) {
      L::store(eps + n + j * L::kWidth, sum_eps[j]);
      L::store(deps + n + j * L::kWidth, sum_deps[j]);
    }
  }
}

template <class L>
KORVANTE_LANES_INLINE void divide_lanes(const double* a, const double* b, double* quotient, std::size_t n) {
  for (std::size_t i = 0; i < n; i += L::kWidth) {
    const typename L::Real divisor = L::load(b + i);
    const typename L::Real inverse = L::div(L::splat(1.0), divisor);
    L::store(quotient + i, divide_by_reciprocal<L>(L::load(a + i), divisor, inverse));
  }
}

}  // namespace korvante::lanes
