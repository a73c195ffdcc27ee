#pragma once
// The broadened spectrum: an even energy grid and, at every grid point, the
// Gaussian or Lorentzian line shapes of all excitations summed into the molar
// absorption epsilon and the molar circular dichroism delta epsilon, written
// as the lines of "graph.dat".
//
// The step is written once. The arithmetic in which a program evaluates it is
// a policy type: the kind of number that intermediate values live in, where
// they are rounded to a stored double, and the form of the line shapes.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "edition.h"
#include "ends.h"
#include "fast_exp.h"
#include "lineshape_simd.h"
#include "run_error.h"
#include "settings.h"
#include "table.h"

namespace korvante {

// What the step reads of the settings and the run state, after the settings
// step (with LORENTZ, sigma is already doubled and sharpen halved).
struct SpectrumSettings {
  std::int32_t npoints = 0;        // grid points n = 0..npoints
  std::int32_t nexcit = 1;         // row whose energy sets the grid's upper end, 1..rows
  std::int32_t magnification = 0;  // factor of the fourth value inside the window
  double border = 0.0;             // grid margin in units of 0.15 eV
  double sigma = 0.0;              // the fixed width, when not empirical
  double sharpen = 1.0;            // divisor of the empirical width
  bool lorentz = false;
  bool empirical = false;
  bool windowed = false;
  std::array<double, 2> window{};  // window[0] <= energy < window[1]
  double rfactor = 1.0;            // factor on every rotatory strength
  double evtocm = 0.0;             // wavenumbers per eV
  double wcoef = 0.0;              // coefficient of the empirical width
};

SpectrumSettings spectrum_settings(const Plot& plot, const RunState& state, const Edition& edition);

template <class Arithmetic>
class PointByPoint;

// korvante3: every operation is one IEEE double operation, in the order and
// grouping written; divisions by constants stay divisions. The exponential is
// fast_exp, the one that every path of korvante3 shares.
struct DoubleArithmetic {
  using Real = double;
  // The sums of a block of grid points, side by side in vector lanes.
  using BlockSums = DoubleSpectrum;

  static double stored(Real x) { return x; }

  static double empirical_width(double energy, double evtocm, double wcoef, double sharpen) {
    return std::sqrt(evtocm * energy) * wcoef / sharpen;
  }
  static Real gaussian(Real d, double width) {
    const Real x = -((d * d) / ((width * width) * 2.0));
    const Real c = 1.0 / (2.506628274631083 * width);
    return fast_exp(x) * c;
  }
  static Real lorentzian(Real d, double width) {
    const Real h = width / 2.0;
    return (width / 6.28318530718) / ((d * d) + (h * h));
  }
  static Real deps_term(double rotatory, Real g, Real q) { return (g * rotatory) / q; }
  static Real eps_term(Real g, double oscillator) { return (g * oscillator) / 0.0348; }
};

// exp(y) as the x87 evaluates it: t = y * log2(e) with log2(e) to 64 bits,
// r = t rounded to the nearest integer (ties to even), 2^(t - r) to extended
// precision, scaled by 2^r. No range check: an infinite y gives a NaN.
long double x87_exp(long double y);

// korvante-qx: x87 extended precision (64-bit significand). Values are
// rounded to double only where the program stores them; the Lorentzian and
// epsilon constants are multiplied by, not divided by.
struct ExtendedArithmetic {
  using Real = long double;
  // One grid point after another.
  using BlockSums = PointByPoint<ExtendedArithmetic>;

  static double stored(Real x) { return static_cast<double>(x); }

  static double empirical_width(double energy, double evtocm, double wcoef, double sharpen) {
    return stored(std::sqrt(Real{energy} * Real{evtocm}) * Real{wcoef} / Real{sharpen});
  }
  static Real gaussian(Real d, double width) {
    const Real w = width;
    const Real x = (d * d) / ((w * w) + (w * w));
    const Real c = Real{1.0} / (w * Real{2.506628274631083});
    return x87_exp(-x) * c;
  }
  static Real lorentzian(Real d, double width) {
    const Real w = width;
    const Real h = Real{0.5} * w;
    return (w * Real{0.15915494309188485}) / ((d * d) + (h * h));
  }
  static Real deps_term(double rotatory, Real g, Real q) { return (Real{rotatory} * g) / q; }
  static Real eps_term(Real g, double oscillator) { return (g * Real{oscillator}) * Real{28.73563218390805}; }
};

struct Grid {
  double start = 0.0;  // ESTART
  double step = 0.0;   // ESTEP
};

// One line of "graph.dat".
struct GridPoint {
  double energy = 0.0;
  double eps = 0.0;
  double deps = 0.0;
  std::optional<double> magnified;  // inside the window only
};

// The header record of "graph.dat".
std::string graph_header(const OutputStyle& style);

// The grid from the lowest energy (row 1) and that of row nexcit. The step
// comes from the range before it is stored, and is never negative.
template <class Arithmetic>
Grid energy_grid(const SpectrumSettings& s, const Results& table) {
  using Real = typename Arithmetic::Real;
  const Real margin = Real{s.border} * Real{0.15};
  const Real start = Real{table.at(1, kEnergy)} - margin;
  const Real end = margin + Real{table.at(s.nexcit, kEnergy)};
  const auto intervals = static_cast<Real>(std::int64_t{s.npoints} - 1);
  return {Arithmetic::stored(start), Arithmetic::stored(std::abs(end - start) / intervals)};
}

// Grid point n: the contributions of all rows, in table order.
template <class Arithmetic>
GridPoint grid_point(const Grid& grid, std::int32_t n, const SpectrumSettings& s, const Results& table) {
  using A = Arithmetic;
  using Real = typename A::Real;
  const double* energy = table.column(kEnergy);
  const double* oscillator = table.column(kOscillator);
  const double* rotatory = table.column(kRotatory);

  GridPoint point;
  point.energy = A::stored(static_cast<Real>(n) * Real{grid.step} + Real{grid.start});
  for (std::int32_t k = 0; k < table.rows(); ++k) {
    const double e = energy[k];
    const double r = A::stored(Real{s.rfactor} * Real{rotatory[k]});
    const double width = s.empirical ? A::empirical_width(e, s.evtocm, s.wcoef, s.sharpen) : s.sigma;
    const Real d = Real{point.energy} - Real{e};
    const Real q = Real{22.97} / Real{e};
    const Real g = s.lorentz ? A::lorentzian(d, width) : A::gaussian(d, width);
    point.deps = A::stored(Real{point.deps} + A::deps_term(r, g, q));
    point.eps = A::stored(Real{point.eps} + A::eps_term(g, oscillator[k]));
  }
  // A NaN energy lies outside the window.
  if (s.windowed && s.window[0] <= point.energy && point.energy < s.window[1]) {
    point.magnified = A::stored(static_cast<Real>(s.magnification) * Real{point.deps});
  }
  return point;
}

// The grid line of korvante3's sums at one point, with the window test of grid_point.
inline GridPoint double_grid_point(double egrid, double eps, double deps, const SpectrumSettings& s) {
  GridPoint point{egrid, eps, deps, std::nullopt};
  if (s.windowed && s.window[0] <= egrid && egrid < s.window[1]) {
    point.magnified = static_cast<double>(s.magnification) * deps;
  }
  return point;
}

// Consecutive grid points first .. first + count - 1.
struct GridBlock {
  std::int32_t first = 0;
  std::int32_t count = 0;
};

// The block of at most `length` grid points that begins at point `first`, or
// none once `first` lies past the last point, npoints. `first` counts in 64
// bits: after the last block it stands at npoints + 1, which for the largest
// grids lies beyond the 32-bit range.
std::optional<GridBlock> grid_block(std::int64_t first, std::int32_t npoints, std::int32_t length);

// The E15.7 fields of a grid line, three or four side by side.
std::string grid_line(const GridPoint& point, const OutputStyle& style);

// Grid points one at a time, each summed by grid_point.
template <class Arithmetic>
class PointByPoint {
 public:
  static constexpr std::int32_t kBlock = 1;

  PointByPoint(const SpectrumSettings& s, const Results& table, const Grid& grid)
      : settings_(s), table_(table), grid_(grid) {}

  void sum_points(GridBlock block, GridPoint* points) const {
    for (std::int32_t i = 0; i < block.count; ++i) {
      points[i] = grid_point<Arithmetic>(grid_, block.first + i, settings_, table_);
    }
  }

 private:
  const SpectrumSettings& settings_;
  const Results& table_;
  Grid grid_;
};

// The header record, then one line per grid point n = 0..npoints, each
// written as soon as its block is summed; stops at the first failed write.
// With npoints below 0, or too large for npoints + 1 to fit 32 bits, the
// header alone. The table holds at least one row, sorted by energy.
template <class Arithmetic, class Sink>
std::optional<RunError> broadened_spectrum(const SpectrumSettings& s, const Results& table,
                                           const OutputStyle& style, Sink& sink) {
  const Grid grid = energy_grid<Arithmetic>(s, table);
  if (auto failed = sink.write_line(graph_header(style))) return failed;
  if (s.npoints < 0 || s.npoints == std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  using BlockSums = typename Arithmetic::BlockSums;
  BlockSums sums(s, table, grid);
  std::array<GridPoint, BlockSums::kBlock> points;
  std::int64_t first = 0;
  while (const std::optional<GridBlock> block = grid_block(first, s.npoints, BlockSums::kBlock)) {
    sums.sum_points(*block, points.data());
    for (std::int32_t i = 0; i < block->count; ++i) {
      if (auto failed = sink.write_line(grid_line(points[static_cast<std::size_t>(i)], style))) return failed;
    }
    first += block->count;
  }
  return std::nullopt;
}

// The step on "graph.dat" of the run; a failed write ends the run.
template <class Arithmetic>
void write_broadened_spectrum(Run& run, const Results& table, const Plot& plot, const RunState& state) {
  check(run, broadened_spectrum<Arithmetic>(spectrum_settings(plot, state, run.edition), table,
                                            run.edition.output, run.graph));
}

}  // namespace korvante
