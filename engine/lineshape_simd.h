#pragma once
// korvante3's line-shape sums over blocks of grid points, evaluated side by
// side in vector lanes where the machine has them. Each grid point's sums
// take the rows in table order, one IEEE double operation after another as
// DoubleArithmetic writes them, so every path gives the same bits as the
// straightforward grid_point<DoubleArithmetic>.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "table.h"

namespace korvante {

struct SpectrumSettings;
struct Grid;
struct GridBlock;
struct GridPoint;

// The kernels that can evaluate the sums; Portable runs on every machine,
// Avx2 where the processor has AVX2 and FMA, Avx512 where it has AVX-512F.
enum class LanePath { Portable, Avx2, Avx512 };

// The paths that this machine can run, in the order of the enumeration.
std::vector<LanePath> available_lane_paths();
// The fastest path that this machine can run: the last of them.
LanePath best_lane_path();

// a[i] / b[i] through a vector path's division by a correctly rounded
// reciprocal and two corrections, for operands within the kernels' bounds
// (|a| in [2^-600, 2^600], |b| in [2^-100, 2^100]); n a multiple of 8. False,
// with nothing written, for the portable path, which always divides.
bool divide_by_reciprocal_in_lanes(LanePath path, const double* a, const double* b, double* quotient,
                                   std::size_t n);

// The values of each row that do not depend on the grid point, formed once
// per row (or once per block of grid points when the table is large).
struct RowTerms {
  std::vector<double> energy;
  std::vector<double> oscillator;
  std::vector<double> rotatory;     // R' = RFACTOR * R
  std::vector<double> denominator;  // Gaussian: (width * width) * 2.0; Lorentzian: h * h
  std::vector<double> normal;       // Gaussian: 1.0 / (2.506628274631083 * width); Lorentzian: width / 6.28318530718
  std::vector<double> q;            // 22.97 / E
  // Reciprocals of the divisors and the bound on d * d within which the
  // quotients by them may be formed without a division (see the kernels).
  std::vector<double> inverse_denominator;
  std::vector<double> inverse_q;
  std::vector<double> near_limit;

  std::size_t size() const { return energy.size(); }
};

class DoubleSpectrum {
 public:
  static constexpr std::int32_t kBlock = 512;  // grid points summed together
  // Lanes that a kernel sums side by side; blocks are padded to a multiple.
  static constexpr std::size_t kLaneGroup = 16;

  DoubleSpectrum(const SpectrumSettings& s, const Results& table, const Grid& grid,
                 LanePath path = best_lane_path());

  // EGRID, EPS and DEPS of the points first .. first + count - 1, count <= kBlock.
  void sum_block(std::int32_t first, std::int32_t count, double* egrid, double* eps, double* deps);
  // The same points as grid lines, with the window's fourth value.
  void sum_points(GridBlock block, GridPoint* points);

 private:
  void form_rows(std::size_t first_row, std::size_t count);

  const SpectrumSettings& settings_;
  const Results& table_;
  double start_;
  double step_;
  LanePath path_;
  RowTerms rows_;
  std::size_t formed_first_ = 0;
  std::size_t formed_count_ = 0;
};

}  // namespace korvante
