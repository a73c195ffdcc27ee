#include "broadening.h"

#include <algorithm>

#include "records.h"

namespace korvante {

SpectrumSettings spectrum_settings(const Plot& plot, const RunState& state, const Edition& edition) {
  return {
      .npoints = plot.npoints,
      .nexcit = plot.nexcit,
      .magnification = plot.magnification,
      .border = plot.border,
      .sigma = plot.sigma,
      .sharpen = plot.sharpen,
      .lorentz = is_true(plot.lorentz),
      .empirical = state.empirical,
      .windowed = state.windowed,
      .window = plot.window,
      .rfactor = state.rfactor,
      .evtocm = edition.evtocm,
      .wcoef = edition.wcoef,
  };
}

#if defined(__x86_64__) || defined(__i386__)
long double x87_exp(long double y) {
  long double result;
  // Stack on entry: y. AT&T operand order: "fsub %st(1), %st" is st0 -= st1.
  asm("fldl2e\n\t"             // log2(e), y
      "fmulp\n\t"              // t = y * log2(e)
      "fld %%st(0)\n\t"        // t, t
      "frndint\n\t"            // r, t
      "fxch\n\t"               // t, r
      "fsub %%st(1), %%st\n\t" // t - r, r
      "f2xm1\n\t"              // 2^(t - r) - 1, r
      "fld1\n\t"
      "faddp\n\t"              // 2^(t - r), r
      "fscale\n\t"             // 2^(t - r) * 2^r, r
      "fstp %%st(1)\n\t"       // the result alone
      : "=t"(result)
      : "0"(y)
      : "st(1)", "st(2)");
  return result;
}
#else
#error "korvante-qx evaluates its exponential on the x87 unit"
#endif

std::optional<GridBlock> grid_block(std::int64_t first, std::int32_t npoints, std::int32_t length) {
  if (first < 0 || first > npoints) return std::nullopt;
  const std::int64_t count = std::min<std::int64_t>(length, std::int64_t{npoints} - first + 1);
  return GridBlock{static_cast<std::int32_t>(first), static_cast<std::int32_t>(count)};
}

std::string graph_header(const OutputStyle& style) {
  return free_format_text("# E/eV, epsilon/10**(-3)l/(mol cm) , delta epsilon / l/(mol cm)", style);
}

std::string grid_line(const GridPoint& point, const OutputStyle& style) {
  if (point.magnified) return exponent_line({point.energy, point.eps, point.deps, *point.magnified}, style);
  return exponent_line({point.energy, point.eps, point.deps}, style);
}

}  // namespace korvante
