#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "broadening.h"
#include "edition.h"
#include "fast_exp.h"
#include "lineshape_simd.h"
#include "table.h"

namespace korvante {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
}

// exp error in units of the last place of the double nearest the reference.
double ulp_error(double x) {
  const long double reference = std::exp(static_cast<long double>(x));
  const double nearest = static_cast<double>(reference);
  int exponent = 0;
  std::frexp(static_cast<double>(reference), &exponent);
  const long double ulp = nearest < std::numeric_limits<double>::min() ? 0x1p-1074L : std::ldexp(1.0L, exponent - 53);
  return static_cast<double>(std::abs(static_cast<long double>(fast_exp(x)) - reference) / ulp);
}

TEST(FastExp, IsFaithfulFromOverflowDownToTheSubnormals) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> whole(-746.0, 709.7);
  std::uniform_real_distribution<double> subnormal(-745.2, -708.4);
  std::uniform_real_distribution<double> near_zero(-1e-3, 1e-3);
  double worst = 0.0;
  for (int i = 0; i < 300000; ++i) {
    for (const double x : {whole(random), subnormal(random), near_zero(random)}) worst = std::max(worst, ulp_error(x));
  }
  EXPECT_LT(worst, 1.0);
}

TEST(FastExp, SpecialArguments) {
  EXPECT_EQ(fast_exp(0.0), 1.0);
  EXPECT_EQ(fast_exp(-0.0), 1.0);
  EXPECT_TRUE(same_bits(fast_exp(-kInf), 0.0));
  EXPECT_TRUE(same_bits(fast_exp(-746.0), 0.0));
  EXPECT_EQ(fast_exp(kInf), kInf);
  EXPECT_EQ(fast_exp(710.0), kInf);
  EXPECT_TRUE(std::isnan(fast_exp(std::numeric_limits<double>::quiet_NaN())));
  // The smallest subnormal: exp(-744.44) is about 1.4 times it.
  EXPECT_EQ(fast_exp(-744.44), 0x1p-1074);
  EXPECT_EQ(fast_exp(std::log(0x1p-1060)), 0x1p-1060);
}

// The vector kernels' quotient by reciprocal against the real division,
// with quotients just beside the midpoints between doubles, where a
// faithful but not correctly rounded quotient would show.
TEST(ReciprocalDivision, IsTheCorrectlyRoundedQuotient) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(1.0, 2.0);
  std::uniform_int_distribution<int> a_exponent(-500, 300), b_exponent(-100, 100);
  std::vector<double> a, b;
  auto add = [&](double x, double y) {
    a.push_back(x);
    b.push_back(y);
  };
  const double all_ones = std::nextafter(2.0, 0.0);
  for (int i = 0; i < 400000; ++i) {
    const double divisor = std::ldexp(unit(random), b_exponent(random)) * (i % 3 == 0 ? -1.0 : 1.0);
    add(std::ldexp(unit(random), a_exponent(random)), divisor);
    // a = b * m rounded, m a midpoint of two doubles: a / b lies within an
    // ulp of a^2 of that midpoint.
    const double q = std::ldexp(unit(random), a_exponent(random) / 2);
    const double midpoint = q + (std::nextafter(q, kInf) - q) / 2;  // a product exact at 54 bits stays near it
    add(divisor * midpoint, divisor);
    add(std::nextafter(divisor * midpoint, kInf), divisor);
    add(divisor * q, divisor);  // exact quotient
    add(std::ldexp(all_ones, a_exponent(random)), std::ldexp(all_ones, b_exponent(random)));
    add(std::ldexp(unit(random), a_exponent(random)), std::ldexp(1.0, b_exponent(random)));
    add(std::ldexp(unit(random), a_exponent(random)), 0.0348);
  }
  while (a.size() % 8 != 0) add(1.0, 3.0);
  std::vector<double> quotient(a.size());
  bool divided = false;
  for (const LanePath path : available_lane_paths()) {
    if (!divide_by_reciprocal_in_lanes(path, a.data(), b.data(), quotient.data(), a.size())) continue;
    divided = true;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < a.size(); ++i) wrong += !same_bits(quotient[i], a[i] / b[i]);
    EXPECT_EQ(wrong, 0u) << "path " << static_cast<int>(path);
  }
  if (!divided) GTEST_SKIP() << "no vector path on this machine";
}

struct Row {
  double energy, oscillator, rotatory;
};

Results table_of(const std::vector<Row>& rows) {
  Results table;
  if (!table.allocate(static_cast<std::int32_t>(rows.size()))) std::abort();
  for (std::int32_t k = 1; k <= table.rows(); ++k) {
    table.at(k, kEnergy) = rows[static_cast<std::size_t>(k - 1)].energy;
    table.at(k, kOscillator) = rows[static_cast<std::size_t>(k - 1)].oscillator;
    table.at(k, kRotatory) = rows[static_cast<std::size_t>(k - 1)].rotatory;
  }
  return table;
}

// Random rows sorted by energy, with repeated energies, zero strengths and
// the degeneracies that the reader multiplies in.
std::vector<Row> random_rows(std::mt19937_64& random, std::size_t count) {
  std::uniform_real_distribution<double> energy(3.0, 9.0), strength(0.0, 0.3), rotatory(-50.0, 50.0);
  std::uniform_int_distribution<int> degeneracy(1, 3), pick(0, 9);
  std::vector<Row> rows;
  for (std::size_t k = 0; k < count; ++k) {
    const double g = degeneracy(random);
    const double e = pick(random) == 0 && !rows.empty() ? rows.back().energy : std::round(energy(random) * 1e4) / 1e4;
    rows.push_back({e, pick(random) == 1 ? 0.0 : strength(random) * g, (g * rotatory(random)) * -1.0});
  }
  std::sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) { return x.energy < y.energy; });
  return rows;
}

// Every path's grid points against the straightforward grid_point, bit for bit.
void expect_paths_match(const SpectrumSettings& s, const Results& table) {
  const Grid grid = energy_grid<DoubleArithmetic>(s, table);
  for (const LanePath path : available_lane_paths()) {
    DoubleSpectrum sums(s, table, grid, path);
    std::vector<double> egrid(DoubleSpectrum::kBlock), eps(DoubleSpectrum::kBlock), deps(DoubleSpectrum::kBlock);
    std::size_t mismatches = 0;
    for (std::int32_t first = 0; first <= s.npoints; first += DoubleSpectrum::kBlock) {
      const std::int32_t count = std::min(DoubleSpectrum::kBlock, s.npoints - first + 1);
      sums.sum_block(first, count, egrid.data(), eps.data(), deps.data());
      for (std::int32_t i = 0; i < count; ++i) {
        const GridPoint want = grid_point<DoubleArithmetic>(grid, first + i, s, table);
        const GridPoint got = double_grid_point(egrid[i], eps[i], deps[i], s);
        const bool same = same_bits(got.energy, want.energy) && same_bits(got.eps, want.eps) &&
                          same_bits(got.deps, want.deps) && got.magnified.has_value() == want.magnified.has_value() &&
                          (!want.magnified || same_bits(*got.magnified, *want.magnified));
        mismatches += !same;
      }
    }
    EXPECT_EQ(mismatches, 0u) << "path " << static_cast<int>(path) << ", lorentz " << s.lorentz << ", empirical "
                              << s.empirical << ", " << table.rows() << " rows";
  }
}

SpectrumSettings settings_for(std::int32_t npoints, bool lorentz, bool empirical, std::int32_t nexcit) {
  SpectrumSettings s;
  s.npoints = npoints;
  s.nexcit = nexcit;
  s.magnification = 10;
  s.border = 3.0;
  s.lorentz = lorentz;
  s.empirical = empirical;
  s.sigma = lorentz ? 0.4 : 0.2;
  s.sharpen = lorentz ? 0.5 : 1.0;
  s.windowed = true;
  s.window = {4.5, 6.25};
  s.rfactor = 2.0;
  s.evtocm = kKorvante3.evtocm;
  s.wcoef = kKorvante3.wcoef;
  return s;
}

TEST(DoubleSpectrum, EveryPathGivesTheStraightforwardBits) {
  std::mt19937_64 random(3);
  for (const bool lorentz : {false, true}) {
    for (const bool empirical : {false, true}) {
      const Results table = table_of(random_rows(random, 300));
      expect_paths_match(settings_for(1100, lorentz, empirical, table.rows()), table);
    }
  }
}

// Sharp lines far apart: the tails leave the range of the quotients by
// reciprocal, reach the subnormal numbers and then zero.
TEST(DoubleSpectrum, FarTailsAndSharpLines) {
  const Results table = table_of({{1.2, 0.0, 0.0}, {2.0, 0.1, 1.0}, {5.0, 0.1, 10.0}, {5.0, -0.2, -3.0}, {9.0, 1.0, 5.0}});
  for (const double sigma : {0.1, 0.02, 1e-3, 1e-160}) {
    for (const bool lorentz : {false, true}) {
      SpectrumSettings s = settings_for(700, lorentz, false, table.rows());
      s.sigma = sigma;
      expect_paths_match(s, table);
    }
  }
}

// Zero and negative energies, a zero or negative SHARPEN, infinite grid
// points: the NaNs and infinities of the straightforward sums.
TEST(DoubleSpectrum, SpecialValues) {
  const Results table = table_of({{-1.0, 0.1, 2.0}, {0.0, 0.1, 10.0}, {0.0, 0.2, 1.0}, {4.0, 0.1, 10.0}});
  for (const double sharpen : {1.0, 0.0, -1.0}) {
    for (const bool lorentz : {false, true}) {
      for (const bool empirical : {false, true}) {
        SpectrumSettings s = settings_for(40, lorentz, empirical, table.rows());
        s.sharpen = sharpen;
        expect_paths_match(s, table);
      }
    }
  }
  const Results positive = table_of({{4.0, 0.1, 10.0}, {6.0, 0.2, -5.0}});
  expect_paths_match(settings_for(1, false, false, 2), positive);
  expect_paths_match(settings_for(1, true, false, 2), positive);
}

// More rows than the kernels form at once: the row values are formed again
// for every block of grid points, and the sums go on across the chunks.
TEST(DoubleSpectrum, LargeTableInChunks) {
  std::mt19937_64 random(5);
  const Results table = table_of(random_rows(random, 33000));
  expect_paths_match(settings_for(20, false, true, table.rows()), table);
}

}  // namespace
}  // namespace korvante
