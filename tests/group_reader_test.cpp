/*
 * Tests read_group under both GroupRules sets by feeding it text through a LineReader and checking
 * the error code, the message, the stored Plot values and the line left unread after the group.
 * read_plot builds a fresh Plot, binds a group of the edition matching the rule set, reads, and
 * then takes one more line only on success. expect_codes runs each table row under both rule sets
 * and also holds every second-rules error to the fixed message for its code. The last test
 * bypasses Plot and declares its own SettingDef list over exactly sized heap buffers, so that
 * out-of-range stores and reads past a line surface under the address sanitizer.
 */
#include "group_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "settings.h"

namespace korvante {
namespace {

// The group of each program read from `text` into a fresh Plot.
struct Outcome {
  // Empty when read_group returned no error; it is copied straight from read_group's result.
  std::optional<RunError> error;
  // Default-constructed and then written only through the group that plot_group binds to it, so
  // any setting the text leaves alone keeps its default.
  Plot plot;
  std::optional<std::string> next_line;  // the line read after the group
};

// The edition follows the rule set, First with First and otherwise Second, so each rule set is
// always paired with its own group definition.
Outcome read_plot(std::string_view text, GroupRules rules) {
  Outcome out;
  const PlotGroup group =
      plot_group(out.plot, rules == GroupRules::First ? GroupEdition::First : GroupEdition::Second);
  // The reader gets its own copy of the text, so a temporary string passed in by a caller is not
  // referenced after this call.
  LineReader in = LineReader::from_text(std::string(text));
  out.error = read_group(in, group.def(), rules);
  std::string_view line;
  // A line is asked for only after success; on an error the reader's position is left unexamined
  // and next_line stays empty.
  if (!out.error && in.next_line(line)) out.next_line = std::string(line);
  return out;
}

// Maps a clean read to 0, so tables can list success next to real codes.
int code_of(const Outcome& out) { return out.error ? out.error->code : 0; }

const char* rules_name(GroupRules rules) { return rules == GroupRules::First ? "first" : "second"; }

// Lets a test repeat one check under each rule set in turn, First first.
constexpr GroupRules kBothRules[] = {GroupRules::First, GroupRules::Second};

// The second program's message for each of its codes.
const std::map<int, std::string> kSecondMessages = {
    {228, "end of file reached without finding group"},
    {229, "end of file reached while processing group"},
    {239, "entity name is not member of group"},
    {248, "illegal subscript or substring specification"},
    {245, "syntax error within group definition"},
    {233, "too many constants to initialize group item"},
    {244, "syntax error - entity name expected"},
    {225, "lexical error-- unknown token type"},
    {231, "error on data conversion"},
};

// 0 stands for a group read without error.
struct CodeCase {
  const char* text;
  int first;
  int second;
};

// If a second-rules code has no entry in kSecondMessages, the ASSERT returns from this helper, and
// any remaining rows of that call go unchecked.
void expect_codes(const std::vector<CodeCase>& cases) {
  for (const CodeCase& c : cases) {
    // Tags every failure below with the input text, since the rows differ only in their text.
    SCOPED_TRACE(c.text);
    const Outcome first = read_plot(c.text, GroupRules::First);
    EXPECT_EQ(code_of(first), c.first) << "first rules";
    const Outcome second = read_plot(c.text, GroupRules::Second);
    EXPECT_EQ(code_of(second), c.second) << "second rules";
    if (second.error) {
      const auto message = kSecondMessages.find(second.error->code);
      ASSERT_NE(message, kSecondMessages.end());
      EXPECT_EQ(second.error->message, message->second);
    }
  }
}

// The first rules still find the marker after other words, after a blank or tab, or with /
// touching the name, where the second rules report 228; both take $ for &, and neither takes a
// doubled & or a longer name such as PLOTTER.
TEST(GroupSearch, FindsTheGroupByEachRuleSet) {
  expect_codes({
      {"", 24, 228},
      {"a title line\nand another\n", 24, 228},
      {"# a comment line\n&PLOT NPOINTS=5 /\n", 0, 0},
      // A run number before the marker: the digit ends the first program's look at the line.
      {"RUN 5 &PLOT NPOINTS=5 /\n", 24, 228},
      {"TITLE &PLOT NPOINTS=5 /\n", 0, 228},
      {"& PLOT NPOINTS=5 /\n", 0, 228},
      {"\t&PLOT NPOINTS=5 /\n", 0, 228},
      {"   $PLOT NPOINTS=5 /\n", 0, 0},
      {"&&PLOT NPOINTS=5 /\n", 24, 228},
      {"&PLOTTER NPOINTS=5 /\n", 24, 228},
      {"&OTHER X=1.5, Y=2 /\n&PLOT NPOINTS=7 /\n", 0, 0},
      {"&PLOT /\n", 0, 0},
      {"&PLOT/\n", 0, 228},
      {"&PLOT", 24, 228},
      {"&PLOT\n", 24, 229},
      {"&PLOT\t\n/\n", 0, 0},
      {"&PLOT\r\n/\n", 17, 0},
  });
}

// NPOINTS=9 belongs to the skipped group, so a stored 7 shows that its items were not applied; the
// lower-case marker still matches under both rule sets.
TEST(GroupSearch, SkipsOtherGroupsAndReadsPlot) {
  for (GroupRules rules : kBothRules) {
    SCOPED_TRACE(rules_name(rules));
    const Outcome out = read_plot("a title\n&OTHER NPOINTS=9, X=1 /\n&plot npoints=7 /\n", rules);
    ASSERT_FALSE(out.error);
    EXPECT_EQ(out.plot.npoints, 7);
  }
}

// Each field is compared with a default-constructed Plot instead of fixed numbers, so the test
// keeps holding if a default changes.
TEST(GroupSearch, EmptyGroupKeepsEveryDefault) {
  for (GroupRules rules : kBothRules) {
    SCOPED_TRACE(rules_name(rules));
    const Outcome out = read_plot("&PLOT /\n", rules);
    ASSERT_FALSE(out.error);
    const Plot defaults;
    EXPECT_EQ(out.plot.npoints, defaults.npoints);
    EXPECT_EQ(out.plot.sigma, defaults.sigma);
    EXPECT_EQ(out.plot.nsyme, defaults.nsyme);
    EXPECT_EQ(out.plot.ndegen, defaults.ndegen);
    EXPECT_EQ(out.plot.window, defaults.window);
    EXPECT_EQ(out.plot.border, defaults.border);
    EXPECT_EQ(out.plot.old, defaults.old);
    EXPECT_EQ(out.plot.magnification, defaults.magnification);
  }
}

// A bad subscript gives 19 under the first rules, the same code as an unknown name, but 248 under
// the second; an empty section such as 4:2 has no room, so even one value is too many (233), and
// only the first rules accept 5:1:-1.
TEST(GroupItems, NamesSubscriptsAndSyntaxErrors) {
  expect_codes({
      {"&PLOT NPOINTS=5 FOO=1 /\n", 19, 239},
      {"&PLOT NPOINT=5 /\n", 19, 239},
      {"&PLOT NPOINTSX=5 /\n", 19, 239},
      {"&PLOT EV=T /\n", 19, 0},
      {"&PLOT NSYME(101)=1 /\n", 19, 248},
      {"&PLOT WINDOW(0)=1 /\n", 19, 248},
      {"&PLOT WINDOW(1:3)=1 /\n", 19, 248},
      {"&PLOT NSYME(4:2)=1 /\n", 19, 233},
      {"&PLOT NSYME(1,2)=1 /\n", 19, 248},
      {"&PLOT NSYME(1:5:0)=1 /\n", 17, 248},
      {"&PLOT NSYME(5:1:-1)=1 /\n", 0, 248},
      {"&PLOT NSYME(x)=1 /\n", 17, 248},
      {"&PLOT NSYME(1.5)=1 /\n", 17, 248},
      {"&PLOT NSYME(1/\n", 17, 245},
      {"&PLOT SIGMA(1)=1 /\n", 19, 245},
      {"&PLOT SIGMA 5 /\n", 17, 245},
      {"&PLOT SIGMA /\n", 17, 245},
      {"&PLOT NSYME(1) (2)=1 /\n", 17, 245},
      {"&PLOT , NPOINTS=5 /\n", 17, 244},
      {"&PLOT =5 /\n", 17, 244},
      {"&PLOT 5 /\n", 17, 244},
      {"&PLOT NPOINTS=5 # /\n", 17, 225},
      {"&PLOT # /\n", 17, 225},
      {"&PLOT NPOINTS=5 \x01 /\n", 17, 225},
      {"&PLOT NPOINTS=5 ; /\n", 17, 225},
      {"&PLOT NPOINTS=5 { /\n", 17, 225},
      {"&PLOT NSYME( 1 : 2 : 1 )=1,2 NDEGEN(:)=3 WINDOW(2:)=4 /\n", 0, 0},
      {"&PLOT NPOINTS=5\n", 24, 229},
      {"&PLOT NPOINTS=5 ! no end marker", 24, 229},
      {"&PLOT NSYME(1\n", 24, 229},
  });
}

// NDEGEN(99) leaves room for exactly two values, so 1,2 fits and 1,2,3 fails, which places the
// array's end at element 100; a scalar given a repeat count of one is accepted only by the second
// rules.
TEST(GroupValues, ValueListsAndTooManyValues) {
  expect_codes({
      {"&PLOT WINDOW=1,2,3 /\n", 18, 233},
      {"&PLOT NDEGEN(99)=1,2,3 /\n", 18, 233},
      {"&PLOT NDEGEN(99)=1,2 /\n", 0, 0},
      {"&PLOT SIGMA=1,2 /\n", 18, 233},
      {"&PLOT SIGMA=1*0.2 /\n", 18, 0},
      {"&PLOT SIGMA=1* /\n", 18, 0},
      {"&PLOT SIGMA=2*0.2 /\n", 18, 233},
      {"&PLOT SIGMA=0.2,, /\n", 18, 244},
      {"&PLOT SIGMA=, NPOINTS=5 /\n", 0, 0},
      {"&PLOT SIGMA= NPOINTS=5 /\n", 17, 0},
      {"&PLOT WINDOW=1,2,,, /\n", 0, 244},
      {"&PLOT WINDOW=1,2,3* /\n", 18, 244},
      {"&PLOT WINDOW=3*1.0 /\n", 18, 233},
      {"&PLOT NSYME=-3*5 /\n", 17, 225},
      {"&PLOT NSYME=3 *5 /\n", 17, 225},
      {"&PLOT NSYME=1.5*5 /\n", 17, 225},
      // Once a section has been read, the first rules give a one-element item that element alone.
      {"&PLOT NSYME(2)=1,2 NSYME(1:1)=1 NSYME(2)=1,2 /\n", 18, 0},
      {"&PLOT SIGMA='x' /\n", 64, 231},
      {"&PLOT SIGMA=\"it\"\"s\" /\n", 64, 231},
      {"&PLOT NSYME=5 'unterminated\ntext\n", 24, 229},
  });
}

// The second rules read NaN and Infinity as item names and report 239; the first rules report 19
// only when such a word stands alone after a complete value.
TEST(GroupValues, NumberTextsThatDoNotConvert) {
  expect_codes({
      {"&PLOT SIGMA=NaN /\n", 17, 239},
      {"&PLOT SIGMA=0.1 Infinity /\n", 19, 239},
      {"&PLOT SIGMA=-Inf /\n", 17, 239},
      {"&PLOT SIGMA=1.5Q-1 /\n", 0, 239},
      {"&PLOT NPOINTS=1.0X /\n", 17, 239},
      {"&PLOT SIGMA=1.2.3 /\n", 17, 225},
      {"&PLOT NPOINTS=99999999999999999999 /\n", 17, 231},
      {"&PLOT NPOINTS=+ /\n", 17, 231},
      {"&PLOT SIGMA=+ /\n", 17, 0},
      {"&PLOT SIGMA=. /\n", 17, 0},
  });
}

// An integer text given to a real setting converts while it lies in the
// signed 64-bit range; a real form converts whatever its digits.
TEST(GroupValues, IntegersForRealSettingsWithin64Bits) {
  struct Case {
    std::string value;
    std::optional<double> stored;  // none: a conversion error
  };
  // 0x1p63 is 2 to the 63rd, the double nearest to 9223372036854775807, so the largest signed
  // 64-bit value is stored rounded up, while one more fails to convert; leading zeros do not count
  // toward the range.
  const std::vector<Case> cases = {
      {"9223372036854775807", 0x1p63},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775808", -0x1p63},
      {"-9223372036854775809", std::nullopt},
      {"+9223372036854775808", std::nullopt},
      {"00009223372036854775807", 0x1p63},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"1" + std::string(308, '0'), std::nullopt},
      {"99999999999999999999.0", 1e20},
      {"1E20", 1e20},
  };
  for (GroupRules rules : kBothRules) {
    for (const Case& c : cases) {
      for (const bool window : {false, true}) {
        // Putting the text second in a WINDOW list checks the same conversion inside a value list
        // as well as for a lone scalar.
        const std::string item = window ? "WINDOW=1.5, " + c.value : "SIGMA=" + c.value;
        SCOPED_TRACE(std::string(rules_name(rules)) + ": " + item);
        const Outcome out = read_plot("title\n&PLOT NPOINTS=5,\n " + item + " /\n", rules);
        if (!c.stored) {
          ASSERT_TRUE(out.error);
          EXPECT_EQ(out.error->code, rules == GroupRules::First ? 17 : 231);
          EXPECT_EQ(out.error->line, 3);
          continue;
        }
        ASSERT_FALSE(out.error) << out.error->code;
        // window[1] is the element that received the text, since 1.5 went to window[0].
        EXPECT_EQ(window ? out.plot.window[1] : out.plot.sigma, *c.stored);
      }
    }
  }
}

// Points where the reader had to choose; none of them crashes or stores anything.
TEST(GroupValues, ChosenTreatments) {
  // Both rule sets refuse integers outside the 32-bit range, such as 3000000000 and -2147483649,
  // but only the second refuses 3.5E9.
  expect_codes({
      {"&PLOT SIGMA=1E400 /\n", 17, 231},
      {"&PLOT SIGMA=-1D999 /\n", 17, 231},
      {"&PLOT NSYME=0*5 /\n", 17, 225},
      {"&PLOT NPOINTS=3000000000 /\n", 17, 231},
      {"&PLOT NPOINTS=-2147483649 /\n", 17, 231},
      {"&PLOT NPOINTS=3.5E9 /\n", 0, 231},
      {"&PLOT SIGMA=(1.0,2.0) /\n", 17, 245},
      {"&PLOT SIGMA%X=1 /\n", 17, 245},
      {"&PLOT NSYME()=1 /\n", 17, 248},
      {"&PLOT NSYME(1:2:)=1 /\n", 17, 248},
      {"&PLOT NSYME(2:1)=, /\n", 19, 244},
      {"&PLOT SIGMA=,, /\n", 18, 244},
      {"&PLOT NPOINTS=5 = /\n", 17, 245},
      {"&PLOT NSYME=3*/\n", 17, 225},
      {"&PLOT WINDOW=3* /\n", 18, 233},
      {"&PLOT NSYME=99999999999999999999999* /\n", 18, 233},
  });
}

// Empty values leave elements untouched, r* with nothing after skips r elements, and a stride
// steps through its section: NSYME(2:6:2)=1,2,3 writes elements 2, 4 and 6, giving 0,1,0,2,0,3.
TEST(GroupValues, ArraysFillFromTheirRange) {
  struct Case {
    const char* text;
    std::vector<std::int32_t> nsyme_head;  // NSYME(1) onwards; the rest stays 0
  };
  const Case cases[] = {
      {"&PLOT NSYME=10,12,8 /\n", {10, 12, 8}},
      {"&PLOT NSYME=3*5,,7 /\n", {5, 5, 5, 0, 7}},
      {"&PLOT NSYME=,5 /\n", {0, 5}},
      {"&PLOT NSYME=3,,5,7 /\n", {3, 0, 5, 7}},
      {"&PLOT NSYME=2*,4 /\n", {0, 0, 4}},
      {"&PLOT NSYME(3)=1,2 /\n", {0, 0, 1, 2}},
      {"&PLOT NSYME(2:6:2)=1,2,3 /\n", {0, 1, 0, 2, 0, 3}},
      {"&PLOT NSYME(:3)=3*9 /\n", {9, 9, 9}},
      {"&PLOT NSYME=1,2 NSYME(2)=7 /\n", {1, 7}},
      {"&PLOT NSYME = 1\n 2\n\n 3 /\n", {1, 2, 3}},
  };
  for (GroupRules rules : kBothRules) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(rules_name(rules)) + ": " + c.text);
      const Outcome out = read_plot(c.text, rules);
      ASSERT_FALSE(out.error) << out.error->code;
      // The whole array is compared, so a stray store beyond the listed head fails too.
      std::array<std::int32_t, kMaxSymmetries> expected{};
      std::copy(c.nsyme_head.begin(), c.nsyme_head.end(), expected.begin());
      EXPECT_EQ(out.plot.nsyme, expected);
    }
  }
}

TEST(GroupValues, OneElementAndNegativeStride) {
  for (GroupRules rules : kBothRules) {
    SCOPED_TRACE(rules_name(rules));
    const Outcome out = read_plot("&PLOT NDEGEN(2)=2 WINDOW(2)=3.5 /\n", rules);
    ASSERT_FALSE(out.error);
    // NDEGEN starts from all_ones, so element 2 (index 1) is the only one that may differ.
    std::array<std::int32_t, kMaxSymmetries> ndegen = all_ones();
    ndegen[1] = 2;
    EXPECT_EQ(out.plot.ndegen, ndegen);
    EXPECT_EQ(out.plot.window, (std::array<double, 2>{0.0, 3.5}));
  }
  // Only the first rules take a negative stride.
  const Outcome out = read_plot("&PLOT NSYME(5:1:-2)=1,2,3 /\n", GroupRules::First);
  ASSERT_FALSE(out.error);
  EXPECT_EQ(out.plot.nsyme[4], 1);
  EXPECT_EQ(out.plot.nsyme[2], 2);
  EXPECT_EQ(out.plot.nsyme[0], 3);
  EXPECT_EQ(out.plot.nsyme[1], 0);
}

// An exponent may drop its letter, so 15-2 is 15e-2 = 0.15 and 1.0+5 is 1e5; T stores -1.0, .F.
// stores 0.0, and 1E-400 underflows to 0 without an error.
TEST(GroupValues, RealSettingsTakeEveryForm) {
  struct Case {
    const char* value;
    double first;
    double second;
  };
  const Case cases[] = {
      {"1.5D-1", 0.15, 0.15},  {"0.15e0", 0.15, 0.15}, {"15-2", 0.15, 0.15}, {"1.0+5", 1.0e5, 1.0e5},
      {"1-2", 0.01, 0.01},     {".5", 0.5, 0.5},       {"2.", 2.0, 2.0},     {"-7", -7.0, -7.0},
      {"+2.5E+1", 25.0, 25.0}, {"T", -1.0, -1.0},      {".F.", 0.0, 0.0},    {"1E-400", 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string text = std::string("&PLOT SIGMA=") + c.value + " /\n";
    const Outcome first = read_plot(text, GroupRules::First);
    ASSERT_FALSE(first.error) << first.error->code;
    EXPECT_EQ(first.plot.sigma, c.first);
    const Outcome second = read_plot(text, GroupRules::Second);
    ASSERT_FALSE(second.error) << second.error->code;
    EXPECT_EQ(second.plot.sigma, c.second);
  }
  // The Q exponent letter is checked under the first rules only.
  EXPECT_EQ(read_plot("&PLOT SIGMA=1.5Q-1 /\n", GroupRules::First).plot.sigma, 0.15);
  // A repeat count of one on a scalar stores the value under the second rules.
  EXPECT_EQ(read_plot("&PLOT SIGMA=1*0.2 /\n", GroupRules::Second).plot.sigma, 0.2);
}

TEST(GroupValues, IntegerSettingsTakeRealForms) {
  struct Case {
    const char* value;
    std::int32_t first;
    std::int32_t second;
  };
  const Case cases[] = {
      {"2E3", 2, 2000}, {"4.5", 4, 4},   {"1.75", 1, 1},   {"-2.5", -2, -2},
      {"-7", -7, -7},   {"1-2", 1, 0},   {"T", -1, -1},    {"2147483647", 2147483647, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string text = std::string("&PLOT NPOINTS=") + c.value + " /\n";
    const Outcome first = read_plot(text, GroupRules::First);
    ASSERT_FALSE(first.error) << first.error->code;
    EXPECT_EQ(first.plot.npoints, c.first);
    const Outcome second = read_plot(text, GroupRules::Second);
    ASSERT_FALSE(second.error) << second.error->code;
    EXPECT_EQ(second.plot.npoints, c.second);
  }
}

// True stores -1 and false stores 0, judged by the first letter after an optional dot; a number is
// stored as written, and is_true calls 1 true but 2 false, so truth is not simply nonzero.
TEST(GroupValues, LogicalsByFirstLetter) {
  struct Case {
    const char* value;
    std::int32_t stored;
    bool truth;
  };
  const Case cases[] = {
      {"T", -1, true}, {".true.", -1, true}, {"False", 0, false}, {"Fxxx", 0, false},
      {".F.", 0, false}, {"1", 1, true}, {"2", 2, false},
  };
  for (GroupRules rules : kBothRules) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(rules_name(rules)) + ": " + c.value);
      const Outcome out = read_plot(std::string("&PLOT OLD=") + c.value + " /\n", rules);
      ASSERT_FALSE(out.error) << out.error->code;
      EXPECT_EQ(out.plot.old, c.stored);
      EXPECT_EQ(is_true(out.plot.old), c.truth);
    }
  }
  // EV is a name only the second rules' group accepts; the first rules report 19 for it.
  const Outcome ev = read_plot("&plot ev=.TRUE. /\n", GroupRules::Second);
  ASSERT_FALSE(ev.error);
  EXPECT_TRUE(is_true(ev.plot.ev));
}

// A word that begins with T or F is a name when "=" follows it, even on a
// later line; the rule sets differ on "(" after blanks.
TEST(GroupValues, TrueFalseWordVersusName) {
  expect_codes({
      {"&PLOT OLD=1 TX=5 /\n", 19, 239},
      {"&PLOT OLD=1 T\n\n  =5 /\n", 19, 239},
      {"&PLOT OLD=1 TRUE(2)=5 /\n", 19, 239},
      {"&PLOT OLD=1 T (2)=5 /\n", 18, 239},
      {"&PLOT OLD=F LORENTZ=T INVERT=F /\n", 0, 0},
      {"&PLOT OLD=T\n LORENTZ=T\n /\n", 0, 0},
  });
  // TRUE here is followed by a comment and the end marker instead of =, so it is read as a value
  // and the comment is skipped.
  for (GroupRules rules : kBothRules) {
    SCOPED_TRACE(rules_name(rules));
    const Outcome out = read_plot("&PLOT OLD=T\n LORENTZ=F INVERT=TRUE ! comment\n /\n", rules);
    ASSERT_FALSE(out.error);
    EXPECT_EQ(out.plot.old, -1);
    EXPECT_EQ(out.plot.lorentz, 0);
    EXPECT_EQ(out.plot.invert, -1);
  }
}

// Names match without regard to case, a name and its = may sit on different lines, and ! starts a
// comment even right after a number.
TEST(GroupItems, LayoutCommentsCaseAndOrder) {
  const char* text =
      "&plot ! a comment on the marker line\n"
      "  ! a line with only a comment\n"
      "  Npoints\n"
      "    = 300, sigma=0.25! directly after a number\n"
      "  NPOINTS=400\n"
      "/\n";
  for (GroupRules rules : kBothRules) {
    SCOPED_TRACE(rules_name(rules));
    const Outcome out = read_plot(text, rules);
    ASSERT_FALSE(out.error) << out.error->code;
    EXPECT_EQ(out.plot.npoints, 400);  // the last value wins
    EXPECT_EQ(out.plot.sigma, 0.25);
  }
  // Under the second rules an empty value before the next name assigns nothing and does not
  // disturb the item that follows.
  const Outcome out = read_plot("&PLOT SIGMA= NPOINTS=5 /\n", GroupRules::Second);
  ASSERT_FALSE(out.error);
  EXPECT_EQ(out.plot.sigma, 0.0);
  EXPECT_EQ(out.plot.npoints, 5);
}

// Whatever follows the end marker on its line is discarded, including numbers and another marker;
// &END and $END also close the group, so the next read line must be NEXT.
TEST(GroupEnd, NextLineIsTheOneAfterTheEndMarkersLine) {
  const char* texts[] = {
      "&PLOT NPOINTS=5 /\nNEXT\n",
      "&PLOT NPOINTS=5 / 1 2 3 &PLOT\nNEXT\n",
      "&PLOT NPOINTS=5\n /\nNEXT\n",
      "&PLOT NPOINTS=5 &END more words\nNEXT\n",
      "&PLOT NPOINTS=5 $END\nNEXT\n",
      "&PLOT\nNPOINTS=5,\n&end\nNEXT\nlater\n",
      "&PLOT NPOINTS= /\nNEXT\n",
      "&PLOT OLD=T /\nNEXT\n",
  };
  for (GroupRules rules : kBothRules) {
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(rules_name(rules)) + ": " + text);
      const Outcome out = read_plot(text, rules);
      ASSERT_FALSE(out.error) << out.error->code;
      EXPECT_EQ(out.next_line, "NEXT");
    }
  }
  // With the end marker on the last line and no newline, no further line is read.
  const Outcome last = read_plot("&PLOT NPOINTS=5 /", GroupRules::Second);
  ASSERT_FALSE(last.error);
  EXPECT_FALSE(last.next_line);
}

// The first program's message ends with the word that failed, where the
// reader holds one; the second program's messages are fixed texts.
TEST(GroupErrors, FirstRulesNameTheFailingWord) {
  const struct {
    const char* text;
    int code;
    const char* message;
  } cases[] = {
      {"&PLOT NSYME=1, sigmaa=0.2 /", 19, "name not in the settings group: sigmaa"},
      {"&PLOT SIGMA=Infinity /", 17, "syntax error in the settings group: Infinity"},
      {"&PLOT SIGMA=1.0.5 /", 17, "number in the settings group does not convert: 1.0.5"},
      {"&PLOT SIGMA=18446744073709551616 /", 17,
       "number in the settings group does not convert: 18446744073709551616"},
      {"&PLOT SIGMA=0.1, 0.2 /", 18, "too many values for an item of the settings group"},
      // Quoted text as written, from its opening quote to its closing one.
      {"&PLOT SIGMA='abc' /", 64, "text given to a setting of the settings group: 'abc'"},
      {"&PLOT SIGMA=\"a b\" /", 64, "text given to a setting of the settings group: \"a b\""},
      {"&PLOT SIGMA='it''s' /", 64, "text given to a setting of the settings group: 'it''s'"},
      {"&PLOT NSYME=2*'abc' /", 64, "text given to a setting of the settings group: 2*'abc'"},
      {"&PLOT SIGMA='two\nlines' /", 64, "text given to a setting of the settings group: 'two\\x0Alines'"},
  };
  // Only the first rules are checked here; the second rules' texts come from kSecondMessages
  // through expect_codes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Outcome first = read_plot(c.text, GroupRules::First);
    ASSERT_TRUE(first.error);
    EXPECT_EQ(first.error->code, c.code);
    EXPECT_EQ(first.error->message, c.message);
  }
}

// Both rule sets report the read's access, unit 5 and the file name, and the line is 4, the line
// holding FOO.
TEST(GroupErrors, CarryTheReadAndTheLineReached) {
  const char* text = "title\n&PLOT\n NPOINTS=5\n FOO=1 /\nnext\n";
  const Outcome first = read_plot(text, GroupRules::First);
  ASSERT_TRUE(first.error);
  EXPECT_EQ(first.error->code, 19);
  EXPECT_FALSE(first.error->message.empty());
  const Outcome second = read_plot(text, GroupRules::Second);
  ASSERT_TRUE(second.error);
  EXPECT_EQ(second.error->code, 239);
  for (const Outcome* out : {&first, &second}) {
    EXPECT_EQ(out->error->access, Access::GroupRead);
    EXPECT_EQ(out->error->unit, 5);
    EXPECT_EQ(out->error->file, "standard input");
    EXPECT_EQ(out->error->line, 4);
  }
  EXPECT_EQ(read_plot("a\nb\nc\n", GroupRules::Second).error->line, 3);
}

// A unit a million characters long: the first rules read it whole, the
// second cut it every 300 characters.
TEST(GroupLimits, MillionCharacterUnits) {
  const std::string million_letters(1'000'000, 'A');
  const std::string million_digits(1'000'000, '1');
  const std::string million_t(1'000'000, 'T');
  // The texts are built in a temporary list, so each c_str pointer stays valid until expect_codes
  // returns.
  expect_codes({
      {("&PLOT " + million_letters + "=1 /\n").c_str(), 19, 239},
      {("&PLOT NPOINTS=" + million_digits + " /\n").c_str(), 17, 231},
      {("&PLOT SIGMA=" + million_digits + " /\n").c_str(), 17, 231},
      {("&PLOT SIGMA=1." + million_digits + " /\n").c_str(), 0, 233},
      {("&PLOT SIGMA='" + million_letters + "' /\n").c_str(), 64, 231},
      {("&PLOT OLD=" + million_t + " /\n").c_str(), 0, 233},
      {("&PLOT NSYME=1" + std::string(1'000'000, ',') + " /\n").c_str(), 0, 244},
      {("&PLOT " + std::string(1'000'000, ' ') + "/\n").c_str(), 0, 0},
      {(std::string(1'000'000, '\n') + "&PLOT /\n").c_str(), 0, 0},
  });
  // A long text is named by its beginning, as any long word is.
  const Outcome text = read_plot("&PLOT SIGMA='" + million_letters + "' /\n", GroupRules::First);
  ASSERT_TRUE(text.error);
  // The failing text is cut to its first 64 characters, the quote plus 63 letters, followed by
  // "...".
  EXPECT_EQ(text.error->message, "text given to a setting of the settings group: '" + std::string(63, 'A') + "...");
  // The first 300 characters of a number are a real of its own under the second rules.
  const Outcome cut = read_plot("&PLOT WINDOW=1." + std::string(299, '1') + " /\n", GroupRules::Second);
  ASSERT_FALSE(cut.error) << cut.error->code;
  EXPECT_EQ(cut.plot.window[1], 1.0);
}

// Random texts over the group's vocabulary, read into arrays that sit
// exactly in their own heap blocks, so that a store outside a range or a read
// past a line is caught by the address sanitizer.
TEST(GroupLimits, RandomTextsEndInAKnownWay) {
  const std::vector<std::string> pieces = {
      "&PLOT ", "&plot ", "NSYME", "WINDOW", "SIGMA", "OLD", "NPOINTS", "FOO", "(", ")", ":", ",", "=",
      "*", "/", "&", "$", "!", "'", "\"", "0", "1", "99", "101", "-", "+", ".", "E", "D", "Q", "T", "F",
      ".TRUE.", "x", " ", " ", "\n", "\t", "\r", "#", "%", "1.5", "3*", "2.5E3", "1-2"};
  // These are the only codes each rule set may return; anything else, or a crash, fails the round.
  const std::set<int> first_codes = {0, 17, 18, 19, 24, 64};
  const std::set<int> second_codes = {0, 225, 228, 229, 231, 233, 239, 244, 245, 248};

  // A fixed seed makes all 20000 texts repeat from run to run, so a failing text can be
  // reproduced.
  std::mt19937 random(12345);
  for (int round = 0; round < 20000; ++round) {
    std::string text = "&PLOT ";
    // From 0 to 24 pieces follow the marker, so "&PLOT " with nothing after it is also tried.
    const int length = std::uniform_int_distribution<int>(0, 24)(random);
    for (int i = 0; i < length; ++i) {
      text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    }
    for (GroupRules rules : kBothRules) {
      // Each buffer holds exactly as many elements as its SettingDef declares, so a store one past
      // its end leaves the heap block.
      std::vector<std::int32_t> nsyme(100);
      std::vector<double> window(2);
      std::vector<std::int32_t> scalars(2);
      std::vector<double> sigma(1);
      const bool first = rules == GroupRules::First;
      // A count of 0, as for SIGMA, OLD and NPOINTS, goes with one element; names are upper case
      // under the first rules and lower case under the second, as the group name is below.
      const std::vector<SettingDef> settings = {
          {first ? "NSYME" : "nsyme", SettingKind::Integer, 100, nsyme.data()},
          {first ? "WINDOW" : "window", SettingKind::Real, 2, window.data()},
          {first ? "SIGMA" : "sigma", SettingKind::Real, 0, sigma.data()},
          {first ? "OLD" : "old", SettingKind::Logical, 0, scalars.data()},
          {first ? "NPOINTS" : "npoints", SettingKind::Integer, 0, scalars.data() + 1},
      };
      LineReader in = LineReader::from_text(text);
      const auto error = read_group(in, {first ? "PLOT" : "plot", settings}, rules);
      const int code = error ? error->code : 0;
      // Only the code's membership in the allowed set is checked; the stored values are not.
      EXPECT_TRUE((first ? first_codes : second_codes).count(code)) << rules_name(rules) << " " << code << ": " << text;
    }
  }
}

}  // namespace
}  // namespace korvante
