#include "fields.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace korvante {
namespace {

constexpr OutputStyle kFirst = kKorvante3.output;
constexpr OutputStyle kSecond = kKorvanteQx.output;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSubnormalMin = std::numeric_limits<double>::denorm_min();

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// One value and the bytes that each program writes for it.
struct Case {
  double value;
  std::string first;
  std::string second;
};

void PrintTo(const Case& c, std::ostream* os) {
  char hex[64];
  std::snprintf(hex, sizeof hex, "%a", c.value);
  *os << hex;
}

// ---------------------------------------------------------------------------
// E15.7

class ExponentFieldTest : public ::testing::TestWithParam<Case> {};

TEST_P(ExponentFieldTest, WritesBothEditions) {
  const Case& c = GetParam();
  EXPECT_EQ(exponent_field(c.value, kFirst), c.first);
  EXPECT_EQ(exponent_field(c.value, kSecond), c.second);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExponentFieldTest,
    ::testing::Values(Case{1.0, "  0.1000000E+01", "  0.1000000E+01"},
                      Case{-2.5, " -0.2500000E+01", " -0.2500000E+01"},
                      Case{0.00001234567, "  0.1234567E-04", "  0.1234567E-04"},
                      // The rounding carry moves the exponent.
                      Case{0.99999996, "  0.1000000E+01", "  0.1000000E+01"},
                      Case{9.9999996, "  0.1000000E+02", "  0.1000000E+02"},
                      // From an exponent of magnitude 100 on, the letter makes room for a digit.
                      Case{1.0E100, "  0.1000000+101", "  0.1000000+101"},
                      Case{1.0E-100, "  0.1000000E-99", "  0.1000000E-99"},
                      Case{1.0E-101, "  0.1000000-100", "  0.1000000-100"},
                      Case{1.0E98, "  0.1000000E+99", "  0.1000000E+99"},
                      Case{9.9999996E98, "  0.1000000+100", "  0.1000000+100"},
                      Case{9.9999996E-100, "  0.1000000E-98", "  0.1000000E-98"},
                      Case{kSubnormalMin, "  0.4940656-323", "  0.4940656-323"},
                      Case{-kSubnormalMin, " -0.4940656-323", " -0.4940656-323"},
                      Case{2.75E-314, "  0.2750000-313", "  0.2750000-313"},
                      Case{std::numeric_limits<double>::min(), "  0.2225074-307", "  0.2225074-307"},
                      Case{std::numeric_limits<double>::max(), "  0.1797693+309", "  0.1797693+309"},
                      // Zero of either sign has no sign.
                      Case{0.0, "  0.0000000E+00", "  0.0000000E+00"},
                      Case{-0.0, "  0.0000000E+00", "  0.0000000E+00"},
                      // Exact ties at the seventh digit: korvante3 to even, korvante-qx up.
                      Case{1234566.5, "  0.1234566E+07", "  0.1234567E+07"},
                      Case{0.00048828125, "  0.4882812E-03", "  0.4882813E-03"},
                      Case{1234567.5, "  0.1234568E+07", "  0.1234568E+07"},
                      Case{12345665.0, "  0.1234566E+08", "  0.1234567E+08"},
                      Case{98765435000.0, "  0.9876544E+11", "  0.9876544E+11"},
                      // One ulp either side of a tie: both programs agree.
                      Case{0x1.2d6867fffffffp+20, "  0.1234566E+07", "  0.1234566E+07"},
                      Case{0x1.2d68680000001p+20, "  0.1234567E+07", "  0.1234567E+07"},
                      Case{0x1.fffffffffffffp-12, "  0.4882812E-03", "  0.4882812E-03"},
                      Case{0x1.0000000000001p-11, "  0.4882813E-03", "  0.4882813E-03"}));

// The doubles nearest decimal ties, and integers past 2**53: korvante-qx's
// expansion in double arithmetic decides these differently from the exact
// value, in either direction. Expected bytes from an exact (fractions) and a
// step-by-step double-arithmetic (python3 floats) reference.
INSTANTIATE_TEST_SUITE_P(
    NearTies, ExponentFieldTest,
    ::testing::Values(Case{0x1.8b0fc504816f0p+3, "  0.1234567E+02", "  0.1234568E+02"},     // 12.345675
                      Case{0x1.43a26c2618ee6p-10, "  0.1234567E-02", "  0.1234568E-02"},    // 0.0012345675
                      Case{0x1.b54f53fb29d77p-1, "  0.8541209E+00", "  0.8541208E+00"},     // 0.85412085
                      Case{0x1.ad6886fe89f4ep-662, "  0.8765433-199", "  0.8765432-199"},   // 8.7654325e-200
                      Case{0x1.be0d33409eb56p-100, "  0.1374502E-29", "  0.1374503E-29"},   // 1.3745025e-30
                      Case{0x1.3e01013e49708p-17, "  0.9477255E-05", "  0.9477256E-05"},    // 9.4772555e-6
                      Case{0x1.26f04ad46f3b9p-80, "  0.9529982E-24", "  0.9529981E-24"},    // 9.5299815e-25
                      Case{0x1.e6aaf206981fap-5, "  0.5940769E-01", "  0.5940768E-01"},     // 0.059407685
                      Case{0x1.326b35d8ffe0fp-3, "  0.1496185E+00", "  0.1496186E+00"},     // 0.14961855
                      Case{0x1.8581428b20000p+39, "  0.8364554E+12", "  0.8364555E+12"},    // 836455450000
                      Case{0x1.1b40b04a80000p+36, "  0.7603506E+11", "  0.7603507E+11"},    // 76035065000
                      Case{0x1.686c3f2082840p+55, "  0.5072500E+17", "  0.5072501E+17"},    // 5.0725005e16
                      Case{0x1.a32a04232aad0p+58, "  0.4719368E+18", "  0.4719369E+18"},    // 4.7193685e17
                      Case{0x1.ff51b826095b8p+65, "  0.7368886E+20", "  0.7368887E+20"},    // 7.3688865e19
                      Case{0x1.319374f064f8ep+83, "  0.1154433E+26", "  0.1154434E+26"},    // 1.1544335e25
                      Case{0x1.d7ee8aca69ecfp+996, "  0.1234568+301", "  0.1234568+301"},   // 1.23456785e300
                      Case{0x0.016b9f45b50cdp-1022, "  0.1234567-309", "  0.1234567-309"},  // 1.2345675e-310
                      Case{0x1.0000000000000p+63, "  0.9223372E+19", "  0.9223372E+19"}));

TEST(ExponentFieldNonFinite, WritesEachEditionsForm) {
  EXPECT_EQ(exponent_field(kNaN, kFirst), " NaN" + blanks(11));
  EXPECT_EQ(exponent_field(-kNaN, kFirst), " NaN" + blanks(11));
  EXPECT_EQ(exponent_field(kInf, kFirst), " Infinity" + blanks(6));
  EXPECT_EQ(exponent_field(-kInf, kFirst), " -Infinity" + blanks(5));
  EXPECT_EQ(exponent_field(kNaN, kSecond), blanks(12) + "nan");
  EXPECT_EQ(exponent_field(-kNaN, kSecond), blanks(11) + "-nan");
  EXPECT_EQ(exponent_field(kInf, kSecond), blanks(12) + "inf");
  EXPECT_EQ(exponent_field(-kInf, kSecond), blanks(11) + "-inf");
}

#if defined(__x86_64__) || defined(__i386__)
TEST(ExponentFieldNonFinite, InvalidOperationNaNIsNegativeOnX86) {
  volatile double zero = 0.0;
  volatile double infinity = kInf;
  const double invalid = zero * infinity;
  EXPECT_EQ(exponent_field(invalid, kSecond), blanks(11) + "-nan");
  EXPECT_EQ(exponent_field(invalid, kFirst), " NaN" + blanks(11));
}
#endif

// Takes an E15.7 field apart: its value and the power of ten of its mantissa.
struct Parsed {
  double value;
  int exponent;
};

::testing::AssertionResult parse_exponent_field(const std::string& field, Parsed& out) {
  if (field.size() != 15) return ::testing::AssertionFailure() << "length " << field.size();
  const bool negative = field[1] == '-';
  if (field[0] != ' ' || (!negative && field[1] != ' ')) return ::testing::AssertionFailure() << "leading blanks";
  if (field.compare(2, 2, "0.") != 0) return ::testing::AssertionFailure() << "no 0. in columns 3 and 4";
  const std::string digits = field.substr(4, 7);
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0') {
    return ::testing::AssertionFailure() << "mantissa digits";
  }
  std::string exponent = field.substr(11);
  if (exponent[0] == 'E') {
    exponent.erase(0, 1);
    if (exponent.size() != 3) return ::testing::AssertionFailure() << "two-digit exponent";
  } else if (std::abs(std::atoi(exponent.c_str())) < 100) {
    return ::testing::AssertionFailure() << "letter missing below 100";
  }
  if ((exponent[0] != '+' && exponent[0] != '-') ||
      exponent.find_first_not_of("0123456789", 1) != std::string::npos) {
    return ::testing::AssertionFailure() << "exponent digits";
  }
  out.exponent = std::atoi(exponent.c_str());
  const std::string rebuilt = std::string(negative ? "-" : "") + "0." + digits + "e" + exponent;
  out.value = std::strtod(rebuilt.c_str(), nullptr);
  return ::testing::AssertionSuccess();
}

double random_finite_double(std::mt19937_64& rng) {
  for (;;) {
    const std::uint64_t bits = rng();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (std::isfinite(x) && x != 0.0) return x;
  }
}

// Every nonzero finite double, each edition: 15 characters that read back to
// within half a unit of the seventh digit.
TEST(ExponentFieldProperty, ReadsBackWithinHalfAUnit) {
  std::mt19937_64 rng(20240611);
  for (int i = 0; i < 200000; ++i) {
    const double x = random_finite_double(rng);
    for (const OutputStyle& style : {kFirst, kSecond}) {
      const std::string field = exponent_field(x, style);
      Parsed parsed{};
      ASSERT_TRUE(parse_exponent_field(field, parsed)) << field;
      // Half a unit of the seventh digit, as a long double so that it does not
      // underflow for the subnormals.
      const long double half_unit = 0.5L * std::pow(10.0L, parsed.exponent - 7);
      const long double error = std::fabs(static_cast<long double>(parsed.value) - static_cast<long double>(x));
      // strtod rounds the rebuilt text once more: allow one ulp of it, and for
      // korvante-qx the error of its expansion in the far digits.
      const long double ulp = std::nextafter(std::fabs(parsed.value), kInf) - std::fabs(parsed.value);
      const long double slack = ulp + (style.rounding == Rounding::HalfUpExpansion ? 1.0E-13L * std::fabs(x) : 0.0L);
      ASSERT_LE(error, half_unit + slack) << std::hexfloat << x << " gives " << field;
      ASSERT_EQ(std::signbit(parsed.value), std::signbit(x)) << field;
    }
  }
}

// The seventh digit of the exact value, rounded half up, taken from 21
// correctly rounded digits; false when the value is too close to a tie to
// tell from them.
bool exact_half_up_digits(double magnitude, std::string& digits, int& exponent) {
  char text[64];
  *std::to_chars(text, text + sizeof text - 1, magnitude, std::chars_format::scientific, 20).ptr = '\0';
  std::string all(text, 1);
  all.append(text + 2, 20);
  exponent = std::atoi(std::strchr(text, 'e') + 1) + 1;
  // The expansion's products may err by some 1E-14 of the value for the
  // smallest magnitudes: leave out what lies that close to a tie.
  const std::string tail = all.substr(7);
  if (tail.starts_with("49999") || tail.starts_with("50000")) return false;
  long long kept = std::atoll(all.substr(0, 7).c_str());
  if (tail[0] >= '5') ++kept;
  if (kept == 10000000) {
    kept = 1000000;
    ++exponent;
  }
  digits = std::to_string(kept);
  return true;
}

// Away from ties korvante-qx writes the digits of the exact value rounded,
// whatever its expansion does in the far digits.
TEST(ExponentFieldProperty, SecondEditionMatchesExactValueAwayFromTies) {
  std::mt19937_64 rng(7);
  int compared = 0;
  for (int i = 0; i < 100000; ++i) {
    const double x = std::fabs(random_finite_double(rng));
    std::string digits;
    int exponent = 0;
    if (!exact_half_up_digits(x, digits, exponent)) continue;
    ++compared;
    const std::string field = exponent_field(x, kSecond);
    ASSERT_EQ(field.substr(4, 7), digits) << std::hexfloat << x << " gives " << field;
    Parsed parsed{};
    ASSERT_TRUE(parse_exponent_field(field, parsed));
    ASSERT_EQ(parsed.exponent, exponent) << field;
  }
  EXPECT_GT(compared, 99000);
}

// n + 0.5 for seven-digit n, and ten times that: exact decimal ties at the
// seventh digit, with their neighbouring doubles.
TEST(ExponentFieldProperty, ExactTiesSplitTheEditions) {
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<std::int64_t> seven_digits(1000000, 9999998);
  for (int i = 0; i < 20000; ++i) {
    const std::int64_t n = seven_digits(rng);
    const bool scaled = i % 2 == 1;
    const double tie = scaled ? static_cast<double>(10 * n + 5) : static_cast<double>(n) + 0.5;
    const std::string below = std::to_string(n);
    const std::string above = std::to_string(n + 1);
    const std::string& even = n % 2 == 0 ? below : above;
    const std::string power = scaled ? "E+08" : "E+07";
    EXPECT_EQ(exponent_field(tie, kFirst), "  0." + even + power);
    EXPECT_EQ(exponent_field(tie, kSecond), "  0." + above + power);
    for (const OutputStyle& style : {kFirst, kSecond}) {
      EXPECT_EQ(exponent_field(std::nextafter(tie, 0.0), style), "  0." + below + power);
      EXPECT_EQ(exponent_field(std::nextafter(tie, kInf), style), "  0." + above + power);
    }
  }
}

// ---------------------------------------------------------------------------
// Fw.d

struct FixedCase {
  double value;
  int width;
  int decimals;
  std::string first;
  std::string second;
};

void PrintTo(const FixedCase& c, std::ostream* os) {
  char hex[64];
  std::snprintf(hex, sizeof hex, "%a F%d.%d", c.value, c.width, c.decimals);
  *os << hex;
}

class FixedFieldTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedFieldTest, WritesBothEditions) {
  const FixedCase& c = GetParam();
  EXPECT_EQ(fixed_field(c.value, c.width, c.decimals, kFirst), c.first);
  EXPECT_EQ(fixed_field(c.value, c.width, c.decimals, kSecond), c.second);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, FixedFieldTest,
    ::testing::Values(FixedCase{0.2, 5, 3, "0.200", "0.200"}, FixedCase{1.5, 5, 3, "1.500", "1.500"},
                      FixedCase{0.0004, 5, 3, "0.000", "0.000"},
                      // The double nearest 9.9995 lies below it.
                      FixedCase{9.9995, 5, 3, "9.999", "9.999"},
                      FixedCase{9.99951, 5, 3, "*****", "*****"}, FixedCase{12.0, 5, 3, "*****", "*****"},
                      FixedCase{10.0, 5, 3, "*****", "*****"},
                      // Exact ties.
                      FixedCase{0.0625, 5, 3, "0.062", "0.063"}, FixedCase{0.3125, 5, 3, "0.312", "0.313"},
                      FixedCase{4.0625, 5, 3, "4.062", "4.063"}, FixedCase{0.1875, 5, 3, "0.188", "0.188"},
                      // Just below a tie, within korvante-qx's 16 digits.
                      FixedCase{1.0005, 5, 3, "1.000", "1.001"}, FixedCase{1.2345, 5, 3, "1.234", "1.235"},
                      // Just above a tie.
                      FixedCase{0.0005, 5, 3, "0.001", "0.001"}, FixedCase{0.9995, 5, 3, "1.000", "1.000"},
                      FixedCase{0.0004999, 5, 3, "0.000", "0.000"}, FixedCase{0.0, 5, 3, "0.000", "0.000"},
                      FixedCase{-1.5, 6, 3, "-1.500", "-1.500"}, FixedCase{-1.5, 5, 3, "*****", "*****"},
                      // F3.0: the text ends with the point.
                      FixedCase{2.0, 3, 0, " 2.", " 2."}, FixedCase{2.5, 3, 0, " 2.", " 3."},
                      FixedCase{0.5, 3, 0, " 0.", " 1."}, FixedCase{0.4, 3, 0, " 0.", " 0."},
                      FixedCase{9.5, 3, 0, "10.", "10."}, FixedCase{99.5, 3, 0, "***", "***"},
                      FixedCase{1.0E300, 5, 3, "*****", "*****"}));

INSTANTIATE_TEST_SUITE_P(
    NonFinite, FixedFieldTest,
    ::testing::Values(FixedCase{kNaN, 5, 3, " NaN ", "  nan"}, FixedCase{-kNaN, 5, 3, " NaN ", " -nan"},
                      FixedCase{kInf, 5, 3, "*****", "  inf"}, FixedCase{-kInf, 5, 3, "*****", " -inf"},
                      FixedCase{kNaN, 3, 0, "***", "nan"}, FixedCase{-kNaN, 3, 0, "***", "***"},
                      FixedCase{kInf, 9, 3, " Infinity", "      inf"},
                      FixedCase{-kInf, 10, 3, " -Infinity", "      -inf"}));

// ---------------------------------------------------------------------------
// Iw

struct IntegerCase {
  std::int32_t value;
  int width;
  std::string field;
};

class IntegerFieldTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerFieldTest, RightJustifiesOrFillsWithAsterisks) {
  EXPECT_EQ(integer_field(GetParam().value, GetParam().width), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerFieldTest,
    ::testing::Values(IntegerCase{0, 4, "   0"}, IntegerCase{9999, 4, "9999"}, IntegerCase{10000, 4, "****"},
                      IntegerCase{12345, 4, "****"}, IntegerCase{-999, 4, "-999"}, IntegerCase{-1000, 4, "****"},
                      IntegerCase{1, 12, blanks(11) + "1"}, IntegerCase{100, 12, blanks(9) + "100"},
                      IntegerCase{std::numeric_limits<std::int32_t>::min(), 12, " -2147483648"},
                      IntegerCase{std::numeric_limits<std::int32_t>::max(), 12, "  2147483647"}));

// ---------------------------------------------------------------------------
// Free-format double field

class FreeDoubleFieldTest : public ::testing::TestWithParam<Case> {};

TEST_P(FreeDoubleFieldTest, WritesBothEditions) {
  const Case& c = GetParam();
  EXPECT_EQ(free_double_field(c.value, kFirst), c.first);
  EXPECT_EQ(free_double_field(c.value, kSecond), c.second);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, FreeDoubleFieldTest,
    ::testing::Values(
        Case{3.456789, "   3.45678900000000     ", "   3.456789000000000     "},
        Case{0.5, "  0.500000000000000     ", "  0.5000000000000000     "},
        Case{-2.0, "  -2.00000000000000     ", "  -2.000000000000000     "},
        Case{0.01, "  1.000000000000000E-002", "  1.0000000000000000E-002"},
        Case{-0.05, " -5.000000000000000E-002", " -5.0000000000000000E-002"},
        // Zero: the exponent form in korvante3, the fixed form in korvante-qx.
        Case{0.0, "  0.000000000000000E+000", "  0.0000000000000000     "},
        Case{1.0E15, "  1.000000000000000E+015", "   1000000000000000.     "},
        Case{1.0E16, "  1.000000000000000E+016", "  1.0000000000000000E+016"},
        Case{0.1, "  0.100000000000000     ", "  0.1000000000000000     "},
        // Below 0.1, but 0.1 once rounded to 15 digits.
        Case{0x1.9999999999999p-4, "  0.100000000000000     ", "  9.9999999999999982E-002"},
        // Below 1E15, but 1E15 once rounded to 15 digits; the exponent form has 16.
        Case{999999999999999.9, "  9.999999999999999E+014", "   999999999999999.9     "},
        Case{123456789012345.0, "   123456789012345.     ", "   123456789012345.0     "},
        // korvante-qx's quotients lose the last digit of an integer above 2**53.
        Case{9999999999999998.0, "  9.999999999999998E+015", "   9999999999999997.     "},
        Case{kSubnormalMin, "  4.940656458412465E-324", "  4.9406564584124659E-324"},
        Case{2.0 / 3.0, "  0.666666666666667     ", "  0.6666666666666666     "}));

INSTANTIATE_TEST_SUITE_P(NonFinite, FreeDoubleFieldTest,
                         ::testing::Values(Case{kNaN, " NaN" + blanks(20), blanks(22) + "nan"},
                                           Case{-kNaN, " NaN" + blanks(20), blanks(21) + "-nan"},
                                           Case{kInf, " Infinity" + blanks(15), blanks(22) + "inf"},
                                           Case{-kInf, " -Infinity" + blanks(14), blanks(21) + "-inf"}));

}  // namespace
}  // namespace korvante
