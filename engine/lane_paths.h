#pragma once
// The vector paths of korvante3's sums, one entry pair per instruction set,
// each built from the kernel of lane_kernel.h; and the bounds within which
// that kernel forms its quotients without a division.

#include <cstddef>

#include "lineshape_simd.h"

namespace korvante::lanes {

inline constexpr double kEpsDivisor = 0.0348;
// Quotients by reciprocal and correction are only formed for operands within
// these bounds; elsewhere the kernel divides.
inline constexpr double kTermBound = 0x1p100;     // |each per-row value| within [2^-100, 2^100]
inline constexpr double kLeastSquare = 0x1p-400;  // d * d at least this
inline constexpr double kExponentBound = 200.0;   // -x at most this, so exp(x) > 2^-289

#if defined(__x86_64__)
// Adds each row's terms to the sums of `lanes` grid points (a multiple of
// DoubleSpectrum::kLaneGroup), the rows in table order.
void avx2_sums(const RowTerms& rows, const double* egrid, std::size_t lanes, double* eps, double* deps, bool lorentz);
void avx512_sums(const RowTerms& rows, const double* egrid, std::size_t lanes, double* eps, double* deps,
                 bool lorentz);

// a[i] / b[i] by the kernel's quotient by reciprocal; n a multiple of 8.
void avx2_divide(const double* a, const double* b, double* quotient, std::size_t n);
void avx512_divide(const double* a, const double* b, double* quotient, std::size_t n);
#endif

}  // namespace korvante::lanes
