#pragma once
// korvante3's exponential: one sequence of IEEE double operations, without
// fused operations, that the scalar and the vector line shapes share, so that
// the output does not depend on the instruction set of the machine. Faithfully
// rounded (error below one unit in the last place) on every double argument,
// subnormal results included.
//
// exp(x) = 2^(k/16) * exp(r) with k = round(16 x / ln 2) and |r| <= ln 2 / 32;
// 2^(i/16) comes from a table as a double and its relative tail, exp(r) - 1
// from the Taylor polynomial of degree 7 (truncation below 2^-59).

#include <bit>
#include <cstdint>

namespace korvante {

namespace exp_detail {

inline constexpr int kTableBits = 4;
inline constexpr int kTableSize = 1 << kTableBits;
inline constexpr double kInvLn2N = 0x1.71547652b82fep+4;  // 16 / ln 2
// ln 2 / 16 in two parts; the high part has 37 significant bits, so that its
// product with any |k| < 2^15 is exact.
inline constexpr double kLn2HiN = 0x1.62e42fefa0000p-5;
inline constexpr double kLn2LoN = 0x1.cf79abc9e3b3ap-44;
// Adding 1.5 * 2^52 rounds to an integer, which then sits in the low bits.
inline constexpr double kShift = 0x1.8p52;
// exp(-746) is below half the smallest subnormal, exp(710) above the largest
// double: clamping there leaves the rounded result unchanged and keeps k small.
inline constexpr double kMinArg = -746.0;
inline constexpr double kMaxArg = 710.0;
inline constexpr double kC2 = 0x1.0000000000000p-1;
inline constexpr double kC3 = 0x1.5555555555555p-3;
inline constexpr double kC4 = 0x1.5555555555555p-5;
inline constexpr double kC5 = 0x1.1111111111111p-7;
inline constexpr double kC6 = 0x1.6c16c16c16c17p-10;
inline constexpr double kC7 = 0x1.a01a01a01a01ap-13;
// Binary exponents outside [kLowestPlain, kHighestPlain] are scaled in two
// steps (by 2^(e - kOutOfRangeScale) and then 2^kOutOfRangeScale, or its
// negative), so that a subnormal or overflowing result is rounded once, at
// the last step.
inline constexpr std::int64_t kLowestPlain = -1021;
inline constexpr std::int64_t kHighestPlain = 1022;
inline constexpr std::int64_t kOutOfRangeScale = 1000;

// 2^(i/16) rounded, and (2^(i/16) - that) / that rounded.
inline constexpr double kPower[kTableSize] = {
    0x1.0000000000000p+0, 0x1.0b5586cf9890fp+0, 0x1.172b83c7d517bp+0, 0x1.2387a6e756238p+0,
    0x1.306fe0a31b715p+0, 0x1.3dea64c123422p+0, 0x1.4bfdad5362a27p+0, 0x1.5ab07dd485429p+0,
    0x1.6a09e667f3bcdp+0, 0x1.7a11473eb0187p+0, 0x1.8ace5422aa0dbp+0, 0x1.9c49182a3f090p+0,
    0x1.ae89f995ad3adp+0, 0x1.c199bdd85529cp+0, 0x1.d5818dcfba487p+0, 0x1.ea4afa2a490dap+0,
};
inline constexpr double kTail[kTableSize] = {
    0x0.0p+0,               0x1.79aa65d837b6dp-54,  -0x1.01b15eaa59348p-55, 0x1.68efde3a8a894p-54,
    0x1.34d754db0abb6p-55,  0x1.59f48a72a4c6dp-55,  0x1.690cebb7aafb0p-56,  0x1.063e1e21c5409p-54,
    -0x1.3b3efbf5e2228p-54, -0x1.b32dcb94da51dp-56, 0x1.db72fc1f0eab4p-55,  0x1.1affc2b91ce27p-56,
    0x1.c1a7792cb3387p-55,  0x1.36eae30af0cb3p-56,  0x1.4a385a63d07a7p-56,  -0x1.ff7128fd391f0p-55,
};

// 2^e for -1022 <= e <= 1023.
inline double power_of_two(std::int64_t e) { return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52); }

}  // namespace exp_detail

inline double fast_exp(double x) {
  using namespace exp_detail;
  // Comparisons keep a NaN, which then flows through the arithmetic.
  x = x < kMinArg ? kMinArg : x;
  x = x > kMaxArg ? kMaxArg : x;
  const double kd = x * kInvLn2N + kShift;
  const double kf = kd - kShift;
  const double r = (x - kf * kLn2HiN) - kf * kLn2LoN;
  const std::int64_t k = std::bit_cast<std::int64_t>(kd) - std::bit_cast<std::int64_t>(kShift);
  const auto i = static_cast<std::size_t>(k & (kTableSize - 1));
  const std::int64_t e = k >> kTableBits;

  const double r2 = r * r;
  const double r4 = r2 * r2;
  const double p23 = kC2 + r * kC3;
  const double p47 = (kC4 + r * kC5) + r2 * (kC6 + r * kC7);
  const double tmp = ((kTail[i] + r) + r2 * p23) + r4 * p47;

  const std::int64_t late = e < kLowestPlain ? -kOutOfRangeScale : e > kHighestPlain ? kOutOfRangeScale : 0;
  const double scale =
      std::bit_cast<double>(std::bit_cast<std::uint64_t>(kPower[i]) + (static_cast<std::uint64_t>(e - late) << 52));
  const double y = scale + scale * tmp;
  return late == 0 ? y : y * power_of_two(late);
}

}  // namespace korvante
