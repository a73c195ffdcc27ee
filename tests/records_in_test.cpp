// Line skips and free-format records, in both input profiles.

#include "records_in.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace korvante {
namespace {

constexpr double kKept = 99.0;  // every item's value before a read
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr auto First = InputProfile::First;
constexpr auto Second = InputProfile::Second;

const char* name(InputProfile profile) { return profile == First ? "first" : "second"; }

// The record read of `kinds` ('i' a 32-bit integer item, 'd' a double item)
// from `text`, with the line the next operation would start on.
struct Outcome {
  std::optional<RunError> error;
  std::vector<double> values;  // integer items converted, for comparison
  std::string next;            // "<end>" when no line is left
};

Outcome read(std::string_view text, InputProfile profile, std::string_view kinds) {
  LineReader lines = LineReader::from_text(std::string(text));
  InputStream in{lines, 5, "standard input"};
  std::vector<std::int32_t> ints(kinds.size(), static_cast<std::int32_t>(kKept));
  std::vector<double> doubles(kinds.size(), kKept);
  std::vector<InputItem> items;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] == 'i') items.emplace_back(&ints[i]);
    else items.emplace_back(&doubles[i]);
  }
  Outcome out;
  out.error = read_record(in, items, profile);
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    out.values.push_back(kinds[i] == 'i' ? ints[i] : doubles[i]);
  }
  std::string_view line;
  out.next = lines.next_line(line) ? std::string(line) : "<end>";
  return out;
}

// Values read, or the error code; the next line is checked when given.
struct Expect {
  std::vector<double> values;
  int code = 0;
  const char* next = nullptr;
};

Expect values(std::vector<double> v, const char* next = nullptr) { return {std::move(v), 0, next}; }
Expect error(int code) { return {{}, code, nullptr}; }

void check(std::string_view text, std::string_view kinds, InputProfile profile,
           const Expect& expect) {
  SCOPED_TRACE(std::string(name(profile)) + " profile, input \"" + std::string(text) + "\"");
  const Outcome out = read(text, profile, kinds);
  if (expect.code != 0) {
    ASSERT_TRUE(out.error.has_value());
    EXPECT_EQ(out.error->code, expect.code);
    return;
  }
  ASSERT_FALSE(out.error.has_value()) << out.error->code << " " << out.error->message;
  EXPECT_EQ(out.values, expect.values);
  if (expect.next) {
    EXPECT_EQ(out.next, expect.next);
  }
}

struct Case {
  const char* text;
  const char* kinds;
  Expect first;
  Expect second;
};

void check_both(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    check(c.text, c.kinds, First, c.first);
    check(c.text, c.kinds, Second, c.second);
  }
}

TEST(RecordLayout, ValuesSeparatorsAndLines) {
  const Expect five = values({1, 2, 3, 4, 5}, "next");
  check_both({
      // The sixth value is never read; the next operation starts below.
      {"1 2.0 3.0 4.0 5.0 6.0\nnext\n", "idddd", five, five},
      // Continued over an empty line and a line of blanks and tabs.
      {"1 2.0\n\n \t \n3.0\t4.0 5.0\nnext\n", "idddd", five, five},
      {"1 2.0 3.0\n4.0\n5.0 6.0\nnext\n", "idddd", five, five},
      // A last line without a line feed.
      {"1.5 2.5", "dd", values({1.5, 2.5}, "<end>"), values({1.5, 2.5}, "<end>")},
      // Leading blanks, a value ended by a comma or "/" with no blank.
      {"   1.5,2.5", "dd", values({1.5, 2.5}), values({1.5, 2.5})},
  });
}

TEST(RecordLayout, SlashEndsTheRecord) {
  check_both({
      {"1 2.0 3.0 / 9 9\nnext\n", "idddd", values({1, 2, 3, kKept, kKept}, "next"),
       values({1, 2, 3, kKept, kKept}, "next")},
      {"1.5/2.5\nnext\n", "dd", values({1.5, kKept}, "next"), values({1.5, kKept}, "next")},
      {"1.5\n/ 2.5\nnext\n", "dd", values({1.5, kKept}, "next"), values({1.5, kKept}, "next")},
      {"/\n", "dd", values({kKept, kKept}, "<end>"), values({kKept, kKept}, "<end>")},
  });
}

TEST(RecordLayout, CommasAndNullValues) {
  const Expect third_null = values({1, 2, kKept, 4, 5});
  check_both({
      {"1,2.0,,4.0,5.0\n", "idddd", third_null, third_null},
      {"1, 2.0 , ,4.0\t,5.0\n", "idddd", third_null, third_null},
      // A comma first on the record's first line.
      {" ,2.0\n", "dd", values({kKept, 2}), values({kKept, 2})},
      // A comma ending a line only separates.
      {"1.0,\n2.0\n", "dd", values({1, 2}), values({1, 2})},
      // A comma after a line that ended with a comma is a null value.
      {"1.0,\n,2.0\n", "ddd", values({1, kKept, 2}), values({1, kKept, 2})},
      // After a line that ended with a value the profiles part.
      {"1.0\n,2.0\n3.0\nnext\n", "ddd", values({1, 2, 3}, "next"),
       values({1, kKept, 2}, "3.0")},
  });
}

TEST(RecordLayout, RepeatCounts) {
  check_both({
      {"3*0.5\n", "ddd", values({0.5, 0.5, 0.5}), values({0.5, 0.5, 0.5})},
      // Copies beyond the record are dropped with the rest of the line.
      {"3*0.5 7\nnext\n", "dd", values({0.5, 0.5}, "next"), values({0.5, 0.5}, "next")},
      {"1 2*0.5\n", "ddd", values({1, 0.5, 0.5}), values({1, 0.5, 0.5})},
      // r* alone gives r null values; a comma after it separates.
      {"2* 7.0\n", "ddd", values({kKept, kKept, 7}), values({kKept, kKept, 7})},
      {"2*,7.0\n", "ddd", values({kKept, kKept, 7}), values({kKept, kKept, 7})},
      {"2*\n7.0\n", "ddd", values({kKept, kKept, 7}), values({kKept, kKept, 7})},
      {"2*/\n", "ddd", values({kKept, kKept, kKept}), values({kKept, kKept, kKept})},
      // One value converted for each kind of item.
      {"2*1.5\n", "id", values({1, 1.5}), values({1, 1.5})},
      {"2*T\n", "dd", values({-1, -1}), values({-1, -1})},
      // A count far beyond the record, and beyond any integer.
      {"99999999999999999999999*2\n", "dd", values({2, 2}), values({2, 2})},
      // Count 0: the value once in the first profile; in the second the 0
      // is a number and the asterisk starts the next value.
      {"0*5\n", "d", values({5}), values({0})},
      {"0*5\n8\n", "dd", values({5, 8}), error(225)},
  });
}

TEST(RecordLayout, NumbersThatEndEarlyInTheSecondProfile) {
  check_both({
      {"1.5.3\n", "dd", error(59), values({1.5, 0.3})},
      {"1.5.3\n", "d", error(59), values({1.5})},
      {"1.5x\n", "dd", error(59), error(225)},
      {"1.5x\n", "d", error(59), values({1.5})},
      {"1.5Q2\n", "d", values({150}), values({1.5})},
      {"1.5Q2 3\n", "dd", values({150, 3}), error(225)},
      {"2.5'a'\n", "dd", error(59), error(231)},
      // A lone sign is 0.0 in the second profile; the letters follow it.
      {"-Infinity\n", "d", error(59), values({0})},
      {"-Infinity\n", "dd", error(59), error(225)},
      {"+T\n", "dd", error(59), values({0, -1})},
  });
}

TEST(RecordLayout, CarriageReturnBeforeTheLineFeed) {
  check_both({
      {"1.0\r\n2.0\r\n", "dd", values({1, 2}), error(225)},
      {"1.0 2.0\r\n", "dd", values({1, 2}), values({1, 2})},
      {"1.0,\r\n", "dd", error(24), error(225)},
      {"T\r\nF\r\n", "dd", values({-1, 0}), values({-1, 0})},
      // Inside a line it is a character in both.
      {"1.0\r 2.0\n", "dd", error(59), error(225)},
  });
}

TEST(RecordLayout, FailuresOfTheRecord) {
  check_both({
      {"NaN\n", "d", error(59), error(225)},
      {"nan\n", "d", error(59), error(225)},
      {"Inf\n", "d", error(59), error(225)},
      {"1 NaN\n", "dd", error(59), error(225)},
      {")\n", "d", error(59), error(225)},
      {"(1.0,2.0)\n", "dd", error(59), error(225)},
      {"*5\n", "d", error(59), error(225)},
      {"3*3*1\n", "dddd", error(59), error(225)},
      {"'abc'\n", "d", error(64), error(231)},
      {"\"1.0\"\n", "d", error(64), error(231)},
      {"2*'x'\n", "dd", error(64), error(231)},
      // End of input before the record has its values.
      {"", "d", error(24), error(217)},
      {"\n\n", "d", error(24), error(217)},
      {"1 2\n", "ddd", error(24), error(217)},
      {"1,", "dd", error(24), error(217)},
  });
}

// One double item; both profiles agree unless a second value is given.
struct NumberCase {
  const char* text;
  Expect first;
  Expect second;
};

void check_numbers(const std::vector<NumberCase>& cases) {
  for (const NumberCase& c : cases) {
    check(c.text, "d", First, c.first);
    check(c.text, "d", Second, c.second);
  }
}

NumberCase same(const char* text, double value) { return {text, values({value}), values({value})}; }

TEST(DoubleItems, NumberForms) {
  check_numbers({
      same("1.5D2", 150), same("1.5d2", 150), same("1.5E2", 150), same("1.5e+2", 150),
      same("150", 150), same("2", 2), same("-0.5", -0.5), same(".25", 0.25), same("7.", 7),
      same("1.5E-03", 1.5e-3), same("+3.0E+1", 30), same("-2.5d-1", -0.25),
      // An exponent sign with no letter.
      same("1.5-3", 1.5e-3), same("2+4", 2e4), same("-.5+1", -5),
      // Q is an exponent letter in the first profile only.
      {"1.5q-1", values({0.15}), values({1.5})},
      // An exponent letter with nothing after it reads the mantissa.
      same("1.5E", 1.5),
      // Values with no digit, and a letter and sign with no digits.
      {"E5", error(59), values({0})},
      {"d-3", error(59), values({0})},
      {".", error(59), values({0})},
      {"-", error(59), values({0})},
      {"+.", error(59), values({0})},
      {"1.5E+", error(59), values({1.5})},
      {"1.5+", error(59), values({1.5})},
  });
}

TEST(DoubleItems, LogicalValues) {
  check_numbers({
      same("T", -1), same("F", 0), same("t", -1), same("f", 0), same(".TRUE.", -1),
      same(".f", 0), same("True", -1), same("Fx%$(", 0),
  });
}

TEST(DoubleItems, NearestDouble) {
  check_numbers({
      same("0.1", 0x1.999999999999ap-4),
      // Halfway between two doubles: to even; a far digit breaks the tie.
      same("9007199254740993", 0x1p53),
      same("9007199254740993.00000000000000000001", 0x1.0000000000001p53),
      same("2.2250738585072011e-308", 0x0.fffffffffffffp-1022),
      same("1.7976931348623158e308", 0x1.fffffffffffffp1023),
      // Just above and below half the smallest subnormal.
      same("2.4703282292062328e-324", 0x0.0000000000001p-1022),
      same("2.4703282292062327e-324", 0.0),
      same("1E-400", 0.0), same("-1E-400", 0.0), same("1E-99999999999999999999999", 0.0),
      // Beyond the largest double: a conversion error, or an infinity.
      {"1.7976931348623159e308", error(64), values({kInf})},
      {"1E400", error(64), values({kInf})},
      {"-1D400", error(64), values({-kInf})},
      {"1E99999999999999999999999", error(64), values({kInf})},
      {"0.0001E+309", values({1e305}), values({1e305})},
      {"123456789E-400", values({0.0}), values({0.0})},
  });
}

TEST(DoubleItems, LongValues) {
  // 1 then 400 zeros: beyond the double range.
  const std::string huge = "1" + std::string(400, '0');
  check(huge, "d", First, error(64));
  check(huge, "d", Second, values({kInf}));
  // 10**-100001 scaled back to 1 by its exponent.
  const std::string scaled = "0." + std::string(100000, '0') + "1E100001";
  check(scaled, "d", First, values({1.0}));
  check(scaled, "d", Second, values({1.0}));
  const std::string digits = "2." + std::string(100000, '5') + " 3";
  check(digits, "dd", First, values({0x1.471c71c71c71cp+1, 3}));
  check(digits, "dd", Second, values({0x1.471c71c71c71cp+1, 3}));
}

TEST(IntegerItems, FirstProfile) {
  const std::vector<std::pair<const char*, Expect>> cases = {
      {"2147483647", values({2147483647})},
      {"-2147483648", values({kIntMin})},
      {"+7", values({7})},
      {"007", values({7})},
      {"2147483648", error(64)},
      {"-2147483649", error(64)},
      {"99999999999999999999999", error(64)},
      // Real forms are truncated toward zero.
      {"1.5", values({1})},
      {"-2.7", values({-2})},
      {"2E1", values({20})},
      {"2147483647.9", values({2147483647})},
      {"-2147483648.9", values({kIntMin})},
      {"1.5-1", values({0})},
      {"3E9", values({kIntMin})},
      {"-3E9", values({kIntMin})},
      {"1E400", error(64)},
      {"T", values({-1})},
      {".false.", values({0})},
  };
  for (const auto& [text, expect] : cases) check(text, "i", First, expect);
}

TEST(Records, FollowOneAnother) {
  for (const auto profile : {First, Second}) {
    SCOPED_TRACE(name(profile));
    LineReader lines = LineReader::from_text("1 2 3\n4,\n5\n6 7\n");
    InputStream in{lines, 5, "standard input"};
    double a = 0, b = 0;
    const InputItem items[] = {&a, &b};
    ASSERT_FALSE(read_record(in, items, profile));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    ASSERT_FALSE(read_record(in, items, profile));
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 5);
    ASSERT_FALSE(read_record(in, items, profile));
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, 7);
    EXPECT_TRUE(read_record(in, items, profile));
  }
}

TEST(LineSkips, PassOverWholeLines) {
  for (const auto profile : {First, Second}) {
    SCOPED_TRACE(name(profile));
    LineReader lines =
        LineReader::from_text("1 2 3\n\n'x'\nNaN /\n,,\n\r\n4*\n5.5\n");
    InputStream in{lines, 5, "standard input"};
    double value = 0;
    const InputItem items[] = {&value};
    ASSERT_FALSE(skip_lines(in, 7, profile));
    ASSERT_FALSE(read_record(in, items, profile));
    EXPECT_EQ(value, 5.5);
  }
}

TEST(LineSkips, EndOfInputInsideASkip) {
  for (const auto& [profile, code] : {std::pair{First, 24}, std::pair{Second, 217}}) {
    SCOPED_TRACE(name(profile));
    LineReader lines = LineReader::from_text("1\n2\n3\n4\n5");
    InputStream in{lines, 10, "spectrum"};
    const std::optional<RunError> error = skip_lines(in, 7, profile);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, code);
    EXPECT_EQ(error->access, Access::FormattedRead);
    EXPECT_EQ(error->unit, 10);
    EXPECT_EQ(error->file, "spectrum");
    EXPECT_EQ(error->line, 5);
  }
}

struct ErrorCase {
  const char* text;
  const char* kinds;
  int code;
  long line;
  const char* message;
};

TEST(Diagnostics, SecondProfileNamesTheErrorAndItsLine) {
  const std::vector<ErrorCase> cases = {
      {"1\n\n2 NaN\n", "ddd", 225, 3, "lexical error-- unknown token type"},
      {"1.0\r\n2.0\r\n", "dd", 225, 1, "lexical error-- unknown token type"},
      {"1\n2\n", "ddd", 217, 2, "attempt to read past end of file"},
      {"1\n\n 'a'\n", "dd", 231, 3, "error on data conversion"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    LineReader lines = LineReader::from_text(c.text);
    InputStream in{lines, 10, "spectrum"};
    double values[3] = {};
    const InputItem all[] = {&values[0], &values[1], &values[2]};
    const std::optional<RunError> error =
        read_record(in, std::span(all, std::string_view(c.kinds).size()), Second);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, c.code);
    EXPECT_EQ(error->message, c.message);
    EXPECT_EQ(error->access, Access::ListRead);
    EXPECT_EQ(error->unit, 10);
    EXPECT_EQ(error->file, "spectrum");
    EXPECT_EQ(error->line, c.line);
  }
}

// The first profile names the value that failed as it stands in the line.
TEST(Diagnostics, FirstProfileNamesTheFailingValue) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"1 5.0x 2\n", "syntax error in list input: 5.0x"},
      {"1 1E400 2\n", "input value does not convert: 1E400"},
      {"1 'abc' 2\n", "input value does not convert: 'abc'"},
      {"2*'abc' 2\n", "input value does not convert: 2*'abc'"},
      {"1 \"a b\", 2\n", "input value does not convert: \"a b\""},
      {"1 'it''s' 2\n", "input value does not convert: 'it''s'"},
      {"1 'open to the end\n", "input value does not convert: 'open to the end"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    LineReader lines = LineReader::from_text(text);
    InputStream in{lines, 5, "standard input"};
    double values[3] = {};
    const InputItem items[] = {&values[0], &values[1], &values[2]};
    const std::optional<RunError> error = read_record(in, items, First);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, message);
  }
}

TEST(Diagnostics, FirstProfileLineAfterSkips) {
  LineReader lines = LineReader::from_text("a\nb\n1 2\n3 4x\n");
  InputStream in{lines, 5, "standard input"};
  double values[4] = {};
  const InputItem items[] = {&values[0], &values[1], &values[2], &values[3]};
  ASSERT_FALSE(skip_lines(in, 2, First));
  const std::optional<RunError> error = read_record(in, items, First);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 59);
  EXPECT_EQ(error->line, 4);
  EXPECT_EQ(error->unit, 5);
  EXPECT_EQ(error->file, "standard input");
  EXPECT_FALSE(error->message.empty());
  // Items that got values before the failure keep them.
  EXPECT_EQ(values[2], 3);
}

// Every input of up to four characters from an alphabet of the characters
// that matter: no crash, no read out of bounds, only the three failures.
TEST(Robustness, EveryShortInput) {
  constexpr std::string_view kAlphabet = "19.EeDQ+-*,/ \t\r\nT'x(";
  std::string text;
  const auto visit = [&](auto& self, int depth) -> void {
    for (const auto profile : {First, Second}) {
      const Outcome out = read(text, profile, "idd");
      if (!out.error) continue;
      const int code = out.error->code;
      const bool known = profile == First ? (code == 24 || code == 59 || code == 64)
                                          : (code == 217 || code == 225 || code == 231);
      ASSERT_TRUE(known) << name(profile) << " \"" << text << "\" gave " << code;
    }
    if (depth == 4) return;
    for (const char c : kAlphabet) {
      text.push_back(c);
      self(self, depth + 1);
      text.pop_back();
    }
  };
  visit(visit, 0);
}

}  // namespace
}  // namespace korvante
