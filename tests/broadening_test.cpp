/*
 * Checks broadened_spectrum and its grid helpers against fixed text and exact bits, running each
 * case with DoubleArithmetic under kKorvante3 and with ExtendedArithmetic under kKorvanteQx.
 * Tables from table_of feed settings from fixed_width or empirical. grid_lines runs the whole
 * writer into a LineSink, while grid_points calls energy_grid and grid_point directly so NaNs and
 * subnormals show unformatted. Other tests cover grid_block near the 32-bit limit, a failed write,
 * and x87_exp.
 */
#include "broadening.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "edition.h"
#include "run_error.h"
#include "table.h"

namespace korvante {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Excitation {
  double energy;
  double oscillator;
  double rotatory;
};

// A table sorted by energy, as the sort leaves it.
Results table_of(const std::vector<Excitation>& rows) {
  Results table;
  // Results rows are numbered from 1, so row k takes rows[k - 1]; the rows must come already
  // sorted by energy, and a failed allocation aborts since no test can go on without its table.
  if (!table.allocate(static_cast<std::int32_t>(rows.size()))) std::abort();
  for (std::int32_t k = 1; k <= table.rows(); ++k) {
    const Excitation& x = rows[static_cast<std::size_t>(k - 1)];
    table.at(k, kEnergy) = x.energy;
    table.at(k, kOscillator) = x.oscillator;
    table.at(k, kRotatory) = x.rotatory;
  }
  return table;
}

const Results kOneAt5 = table_of({{5.0, 0.1, 10.0}});
const Results kTwo = table_of({{4.0, 0.1, 10.0}, {6.0, 0.2, -5.0}});
// The zero-strength row at 1.2 eV adds nothing itself but sets where the grid starts, so the value
// there is only the tail of the line at 5.0 eV, 38 widths of 0.1 away.
const Results kFarTail = table_of({{1.2, 0.0, 0.0}, {5.0, 0.1, 10.0}});

// NPOINTS 0, BORDER 0, the grid up to the highest energy, a fixed width.
SpectrumSettings fixed_width(const Edition& edition, const Results& table, double sigma) {
  SpectrumSettings s;
  s.npoints = 0;
  // NEXCIT covers every row here; expect_far_tail lowers it to 1, shrinking the grid range to the
  // first excitation while the second still adds its tail.
  s.nexcit = table.rows();
  s.magnification = 10;
  s.border = 0.0;
  s.sigma = sigma;
  s.sharpen = 1.0;
  s.rfactor = 1.0;
  s.evtocm = edition.evtocm;
  s.wcoef = edition.wcoef;
  return s;
}

SpectrumSettings empirical(const Edition& edition, const Results& table) {
  SpectrumSettings s = fixed_width(edition, table, 0.0);
  s.empirical = true;
  return s;
}

struct LineSink {
  std::vector<std::string> lines;
  // Index of the write that fails: with that many lines stored the next write returns a no-space
  // error and stores nothing, so 0 fails the header itself and the maximum never fails.
  std::size_t failing_write = std::numeric_limits<std::size_t>::max();

  std::optional<RunError> write_line(std::string_view line) {
    if (lines.size() == failing_write) return RunError{28, "No space left on device", Access::Write, 0, "graph.dat", 0};
    lines.emplace_back(line);
    return std::nullopt;
  }
};

const std::string kHeader = " # E/eV, epsilon/10**(-3)l/(mol cm) , delta epsilon / l/(mol cm)";

// The lines of "graph.dat" after the header.
template <class Arithmetic>
std::vector<std::string> grid_lines(const SpectrumSettings& s, const Results& table, const Edition& edition) {
  LineSink sink;
  // The writer must succeed and write a header equal to kHeader; only the lines after it are
  // returned, so a header alone gives an empty vector, which GridSizes relies on.
  EXPECT_FALSE(broadened_spectrum<Arithmetic>(s, table, edition.output, sink));
  EXPECT_FALSE(sink.lines.empty());
  if (sink.lines.empty()) return {};
  EXPECT_EQ(sink.lines.front(), kHeader);
  return {sink.lines.begin() + 1, sink.lines.end()};
}

template <class Arithmetic>
std::vector<GridPoint> grid_points(const SpectrumSettings& s, const Results& table) {
  // Evaluates points 0 through NPOINTS straight from grid_point, giving the raw doubles that the
  // text would round; a negative NPOINTS gives no points.
  const Grid grid = energy_grid<Arithmetic>(s, table);
  std::vector<GridPoint> points;
  for (std::int32_t n = 0; n <= s.npoints; ++n) points.push_back(grid_point<Arithmetic>(grid, n, s, table));
  return points;
}

// Number fields side by side, each right-justified in 15 columns.
std::string line(std::initializer_list<std::string_view> fields) {
  std::string text;
  // Each field must be at most 15 characters; one of exactly 15, like the padded NaN fields below,
  // gets no leading spaces.
  for (std::string_view f : fields) text += std::string(15 - f.size(), ' ') + std::string(f);
  return text;
}

TEST(Spectrum, OneExcitationAtItsOwnEnergy) {
  struct Case {
    const char* name;
    double sigma;  // 0: the empirical width
    double sharpen;
    bool lorentz;
    // 2.0 doubles the third field: the old case's 0.8683985E+01 is about twice the 0.4341993E+01
    // of the plain sigma 0.2 case.
    double rfactor;
    // Only the empirical cases differ between the two programs' lines, matching their different
    // empirical widths.
    std::vector<std::string> double_line;
    std::vector<std::string> extended_line;
  };
  // With LORENTZ the settings step has already doubled SIGMA and halved SHARPEN.
  const std::vector<Case> cases = {
      {"empirical", 0.0, 1.0, false, 1.0,
       {"0.5000000E+01", "0.6139029E+01", "0.4650374E+01"}, {"0.5000000E+01", "0.6139227E+01", "0.4650524E+01"}},
      {"empirical Lorentzian", 0.0, 0.5, true, 1.0,
       {"0.5000000E+01", "0.4898236E+01", "0.3710462E+01"}, {"0.5000000E+01", "0.4898394E+01", "0.3710582E+01"}},
      {"sigma 0.2", 0.2, 1.0, false, 1.0,
       {"0.5000000E+01", "0.5731929E+01", "0.4341993E+01"}, {"0.5000000E+01", "0.5731929E+01", "0.4341993E+01"}},
      {"sigma 0.2 Lorentzian", 0.4, 0.5, true, 1.0,
       {"0.5000000E+01", "0.4573418E+01", "0.3464409E+01"}, {"0.5000000E+01", "0.4573418E+01", "0.3464409E+01"}},
      {"sigma 0.2 old", 0.2, 1.0, false, 2.0,
       {"0.5000000E+01", "0.5731929E+01", "0.8683985E+01"}, {"0.5000000E+01", "0.5731929E+01", "0.8683985E+01"}},
  };
  for (const Case& c : cases) {
    for (const Edition* edition : {&kKorvante3, &kKorvanteQx}) {
      SpectrumSettings s = c.sigma > 0.0 ? fixed_width(*edition, kOneAt5, c.sigma) : empirical(*edition, kOneAt5);
      s.sharpen = c.sharpen;
      s.lorentz = c.lorentz;
      s.rfactor = c.rfactor;
      const bool first = edition == &kKorvante3;
      const auto& f = first ? c.double_line : c.extended_line;
      const std::vector<std::string> expected = {line({f[0], f[1], f[2]})};
      const auto written = first ? grid_lines<DoubleArithmetic>(s, kOneAt5, *edition)
                                 : grid_lines<ExtendedArithmetic>(s, kOneAt5, *edition);
      EXPECT_EQ(written, expected) << c.name << " in " << edition->program;
    }
  }
}

TEST(Spectrum, EmpiricalWidthOfEachEdition) {
  // Exact equality: the editions' constants give widths that part in the sixth significant digit,
  // 0.186737 against 0.186731.
  EXPECT_EQ(DoubleArithmetic::empirical_width(5.0, kKorvante3.evtocm, kKorvante3.wcoef, 1.0), 0.1867373348801222);
  EXPECT_EQ(ExtendedArithmetic::empirical_width(5.0, kKorvanteQx.evtocm, kKorvanteQx.wcoef, 1.0),
            0.18673131547898117);
}

template <class Arithmetic>
void expect_window_example(const Edition& edition) {
  SpectrumSettings s = fixed_width(edition, kTwo, 0.2);
  // Over the range 4 to 6 eV, NPOINTS 5 gives steps of 0.5, the range over NPOINTS - 1, so point 4
  // lands on EEND at 6.0 and point 5 one step above.
  s.npoints = 5;
  s.windowed = true;
  // Points 4.5 and 5.0 lie in the window and get a fourth field, the third times MAGNIFICATION 10:
  // 0.1526191E+00 becomes 0.1526191E+01.
  s.window = {4.5, 5.5};
  const std::vector<std::string> expected = {
      line({"0.4000000E+01", "0.5731929E+01", "0.3473594E+01"}),
      line({"0.4500000E+01", "0.2518434E+00", "0.1526191E+00", "0.1526191E+01"}),
      line({"0.5000000E+01", "0.6408274E-04", "0.3236220E-05", "0.3236220E-04"}),
      line({"0.5500000E+01", "0.5036868E+00", "-0.1144643E+00"}),  // the upper bound lies outside
      line({"0.6000000E+01", "0.1146386E+02", "-0.2605196E+01"}),
      line({"0.6500000E+01", "0.5036868E+00", "-0.1144643E+00"}),  // one step above EEND
  };
  EXPECT_EQ(grid_lines<Arithmetic>(s, kTwo, edition), expected) << edition.program;

  s.window = {4.5, 4.5};  // in force, and empty
  // An empty window adds no column, so every line keeps three 15-column fields, 45 characters.
  for (const std::string& written : grid_lines<Arithmetic>(s, kTwo, edition)) EXPECT_EQ(written.size(), 45u);
}

TEST(Spectrum, TwoExcitationsWithAWindow) {
  expect_window_example<DoubleArithmetic>(kKorvante3);
  expect_window_example<ExtendedArithmetic>(kKorvanteQx);
}

template <class Arithmetic>
void expect_far_tail(const Edition& edition) {
  const std::string tail = line({"0.1200000E+01", "0.3152934-312", "0.2388378-312"});
  SpectrumSettings s = fixed_width(edition, kFarTail, 0.1);
  // The value 0.3152934-312 is subnormal and must not flush to zero; a three-digit exponent
  // replaces the E, and both arithmetics must print the same line.
  EXPECT_EQ(grid_lines<Arithmetic>(s, kFarTail, edition), std::vector<std::string>{tail}) << edition.program;

  // NEXCIT 1 with BORDER 0: a zero range, so every line is the first; the
  // excitation above the grid still adds its tail.
  s.nexcit = 1;
  s.npoints = 2;
  EXPECT_EQ(grid_lines<Arithmetic>(s, kFarTail, edition), std::vector<std::string>(3, tail)) << edition.program;

  const GridPoint point = grid_points<Arithmetic>(s, kFarTail).front();
  EXPECT_GT(point.eps, 0.0);
  EXPECT_LT(point.eps, DBL_MIN);
}

TEST(Spectrum, FarTailStaysSubnormal) {
  expect_far_tail<DoubleArithmetic>(kKorvante3);
  expect_far_tail<ExtendedArithmetic>(kKorvanteQx);
}

// References: python3 floats for korvante3; mpmath rounding to 64 bits, then
// to 53 where stored, for korvante-qx (whose step from the stored ends would
// be 0.31).
TEST(Spectrum, GridOfEachArithmetic) {
  const Results table = table_of({{3.1, 0.0, 0.0}, {5.3, 0.0, 0.0}});
  SpectrumSettings s = fixed_width(kKorvante3, table, 0.2);
  s.border = 3.0;
  s.npoints = 11;
  const Grid first = energy_grid<DoubleArithmetic>(s, table);
  // The double arithmetic rounds the start to 2.6500000000000004, while the extended one keeps
  // 2.65; both steps come out as the same double.
  EXPECT_EQ(first.start, 2.6500000000000004);
  EXPECT_EQ(first.step, 0.30999999999999994);
  const Grid second = energy_grid<ExtendedArithmetic>(s, table);
  EXPECT_EQ(second.start, 2.65);
  EXPECT_EQ(second.step, 0.30999999999999994);
}

TEST(Spectrum, GridSizes) {
  for (const std::int32_t npoints : {-1, -2147483647 - 1, 2147483647}) {
    SpectrumSettings s = fixed_width(kKorvante3, kOneAt5, 0.2);
    s.npoints = npoints;
    EXPECT_TRUE(grid_lines<DoubleArithmetic>(s, kOneAt5, kKorvante3).empty()) << npoints;
    s = fixed_width(kKorvanteQx, kOneAt5, 0.2);
    s.npoints = npoints;
    EXPECT_TRUE(grid_lines<ExtendedArithmetic>(s, kOneAt5, kKorvanteQx).empty()) << npoints;
  }
}

// NPOINTS 1 over a range above zero: the step is infinite.
TEST(Spectrum, TwoPointsOverARangeGiveNaNThenInfinity) {
  SpectrumSettings s = fixed_width(kKorvante3, kOneAt5, 0.2);
  s.npoints = 1;
  s.border = 1.0;
  const std::vector<std::string> expected = {
      line({" NaN           ", " NaN           ", " NaN           "}),
      line({" Infinity      ", "0.0000000E+00", "0.0000000E+00"}),
  };
  EXPECT_EQ(grid_lines<DoubleArithmetic>(s, kOneAt5, kKorvante3), expected);
  s.lorentz = true;
  EXPECT_EQ(grid_lines<DoubleArithmetic>(s, kOneAt5, kKorvante3), expected);

  // korvante-qx: its exponential of minus infinity is a NaN, so the
  // Gaussian's second line is NaN too; its Lorentzian's is zero.
  s = fixed_width(kKorvanteQx, kOneAt5, 0.2);
  s.npoints = 1;
  s.border = 1.0;
  const std::vector<GridPoint> gaussian = grid_points<ExtendedArithmetic>(s, kOneAt5);
  // korvante-qx writes its NaN right-justified as -nan, unlike the fixed NaN field of korvante3,
  // while its second point's energy is infinite as well.
  EXPECT_EQ(grid_lines<ExtendedArithmetic>(s, kOneAt5, kKorvanteQx).at(0).substr(0, 15), "           -nan");
  EXPECT_EQ(gaussian[1].energy, kInf);
  for (const GridPoint& p : gaussian) {
    EXPECT_TRUE(std::isnan(p.eps));
    EXPECT_TRUE(std::isnan(p.deps));
  }
  s.lorentz = true;
  const GridPoint lorentzian = grid_points<ExtendedArithmetic>(s, kOneAt5)[1];
  EXPECT_EQ(lorentzian.eps, 0.0);
  EXPECT_EQ(lorentzian.deps, 0.0);
}

TEST(Spectrum, TwoPointsOverAZeroRangeAreNaN) {
  // NPOINTS 1 with BORDER 0 and one excitation leave a zero range, and every value of both points,
  // energy included, is NaN in both arithmetics.
  SpectrumSettings s = fixed_width(kKorvante3, kOneAt5, 0.2);
  s.npoints = 1;
  for (const GridPoint& p : grid_points<DoubleArithmetic>(s, kOneAt5)) {
    EXPECT_TRUE(std::isnan(p.energy) && std::isnan(p.eps) && std::isnan(p.deps));
  }
  s = fixed_width(kKorvanteQx, kOneAt5, 0.2);
  s.npoints = 1;
  for (const GridPoint& p : grid_points<ExtendedArithmetic>(s, kOneAt5)) {
    EXPECT_TRUE(std::isnan(p.energy) && std::isnan(p.eps) && std::isnan(p.deps));
  }
}

// An excitation at 0 eV, on the grid -0.15, 0, 0.15, 0.3.
template <class Arithmetic>
void expect_zero_energy(const Edition& edition) {
  const Results zero = table_of({{0.0, 0.1, 10.0}});
  SpectrumSettings s = empirical(edition, zero);
  s.border = 1.0;
  s.npoints = 3;
  for (const GridPoint& p : grid_points<Arithmetic>(s, zero)) {
    EXPECT_TRUE(std::isnan(p.eps) && std::isnan(p.deps)) << edition.program << " Gaussian at " << p.energy;
  }
  s.lorentz = true;
  const std::vector<GridPoint> lorentzian = grid_points<Arithmetic>(s, zero);
  // Point 1 must sit exactly on 0 eV so the next check hits the excitation's own energy; otherwise
  // the indices below would mean other points, so the test stops.
  ASSERT_EQ(lorentzian[1].energy, 0.0);
  EXPECT_TRUE(std::isnan(lorentzian[1].eps) && std::isnan(lorentzian[1].deps)) << edition.program;
  for (const GridPoint& p : {lorentzian[0], lorentzian[2], lorentzian[3]}) {
    EXPECT_EQ(p.eps, 0.0) << edition.program;
    EXPECT_EQ(p.deps, 0.0) << edition.program;
  }

  // A fixed width: an ordinary absorption, and no CD (q is infinite).
  const GridPoint fixed = grid_points<Arithmetic>(fixed_width(edition, zero, 0.2), zero).front();
  EXPECT_GT(fixed.eps, 0.0);
  EXPECT_TRUE(std::isfinite(fixed.eps));
  EXPECT_EQ(fixed.deps, 0.0);
}

TEST(Spectrum, ZeroEnergy) {
  expect_zero_energy<DoubleArithmetic>(kKorvante3);
  expect_zero_energy<ExtendedArithmetic>(kKorvanteQx);
}

TEST(Spectrum, StopsAtTheFirstFailedWrite) {
  SpectrumSettings s = fixed_width(kKorvante3, kTwo, 0.2);
  s.npoints = 5;
  // Write 0 is the header, write 2 follows one data line; a stored count equal to the index shows
  // nothing was written after the failure.
  for (const std::size_t failing : {0u, 2u}) {
    LineSink sink;
    sink.failing_write = failing;
    const std::optional<RunError> failed = broadened_spectrum<DoubleArithmetic>(s, kTwo, kKorvante3.output, sink);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, 28);
    EXPECT_EQ(sink.lines.size(), failing);
  }
}

// The grid is walked in blocks of consecutive points, counted in 64 bits:
// at the top of the 32-bit range the walk still ends after point NPOINTS.
TEST(GridBlocks, EveryPointOnceUpToTheTopOfThe32BitRange) {
  struct Case {
    std::int32_t npoints;
    std::int32_t length;
    std::int64_t first;               // where the walk starts
    std::vector<GridBlock> expected;  // {first point, count}
  };
  // Worked cases: NPOINTS 1100 is 1101 points, 512 + 512 + 77; NPOINTS 2147483646 from 2147482624
  // leaves 1023 points, 512 + 511.
  const Case cases[] = {
      {-1, 512, 0, {}},
      {0, 512, 0, {{0, 1}}},
      {1023, 512, 0, {{0, 512}, {512, 512}}},
      {1100, 512, 0, {{0, 512}, {512, 512}, {1024, 77}}},
      {2147483646, 512, 2147482624, {{2147482624, 512}, {2147483136, 511}}},
      {2147483136, 512, 2147482624, {{2147482624, 512}, {2147483136, 1}}},
      {2147483647, 512, 2147482624, {{2147482624, 512}, {2147483136, 512}}},
      {2147483646, 1, 2147483645, {{2147483645, 1}, {2147483646, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("npoints " + std::to_string(c.npoints) + ", blocks of " + std::to_string(c.length));
    std::vector<GridBlock> blocks;
    std::int64_t first = c.first;
    // grid_block gives no block once first passes NPOINTS; at NPOINTS 2147483647 first ends at
    // 2147483648, beyond any 32-bit count.
    while (const std::optional<GridBlock> block = grid_block(first, c.npoints, c.length)) {
      // Caps the walk one block past the expected count, so a walk that never ends fails instead
      // of looping.
      ASSERT_LT(blocks.size(), c.expected.size() + 1) << "the walk does not end";
      blocks.push_back(*block);
      first += block->count;
    }
    ASSERT_EQ(blocks.size(), c.expected.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(blocks[i].first, c.expected[i].first) << "block " << i;
      EXPECT_EQ(blocks[i].count, c.expected[i].count) << "block " << i;
    }
    // The walk ends one point past the last, npoints + 1.
    EXPECT_EQ(first, c.expected.empty() ? c.first : std::int64_t{c.npoints} + 1);
  }
}

// References from mpmath at 200 bits. The x87 evaluation is not correctly
// rounded: t = y log2(e) is rounded first, which costs about |t| units in
// the last place of the fraction.
TEST(X87Exp, EvaluatesTwoToTheScaledPower) {
  EXPECT_EQ(x87_exp(0.0L), 1.0L);
  EXPECT_EQ(x87_exp(-0.0L), 1.0L);
  // Four units in the last place of the value allow for the rounding of t described above.
  EXPECT_NEAR(x87_exp(-1.0L), 0.3678794411714423215955238L, 4 * 0.3678794411714423215955238L * LDBL_EPSILON);
  EXPECT_NEAR(x87_exp(-0.5L), 0.6065306597126334236037995L, 4 * 0.6065306597126334236037995L * LDBL_EPSILON);
  // Below the double range, yet an ordinary extended value: no range check.
  EXPECT_NEAR(x87_exp(-722.0L), 2.750325312482604006296828e-314L, 2.750325312482604006296828e-314L * 1e-16L);
  EXPECT_EQ(x87_exp(-20000.0L), 0.0L);
  // Minus infinity gives NaN, which is why the korvante-qx Gaussian at an infinite grid point is
  // NaN.
  EXPECT_TRUE(std::isnan(x87_exp(-std::numeric_limits<long double>::infinity())));
}

}  // namespace
}  // namespace korvante
