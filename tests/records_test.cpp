/*
 * Checks the exact text written for free-format records, single texts, lines of exponent fields
 * and framed blocks under the two output styles taken from kKorvante3 and kKorvanteQx. Each test
 * passes items to free_format_records or a related helper and compares the result with lines built
 * from counted blanks and letters. The expectations fix where each style puts a blank before a
 * number, the field widths (12 columns for an integer, 24 or 25 for a double) and where a record
 * too long for 80 columns breaks into a new line.
 */
#include "records.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace korvante {
namespace {

// The two output styles under test; every expectation below names one of them.
constexpr OutputStyle kFirst = kKorvante3.output;
constexpr OutputStyle kSecond = kKorvanteQx.output;

// Runs of a given width keep the column counts readable: blanks(11) + "1" is one 12-column integer
// field.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string letters(int n) { return std::string(static_cast<std::size_t>(n), 'x'); }

using Lines = std::vector<std::string>;

// The initializer list lives until the end of the full expression, so the span over it stays valid
// for the whole call.
Lines records(std::initializer_list<FreeItem> items, const OutputStyle& style) {
  return free_format_records(std::span<const FreeItem>(items.begin(), items.size()), style);
}

TEST(FreeFormatRecords, SymmetryHeadings) {
  const std::string word = " # Symmetry ";
  // 12 columns of " # Symmetry " plus a 12-column integer field make the 24 columns checked below.
  EXPECT_EQ(records({"# Symmetry ", std::int32_t{1}}, kFirst), Lines{word + blanks(11) + "1"});
  EXPECT_EQ(records({"# Symmetry ", std::int32_t{100}}, kFirst), Lines{word + blanks(9) + "100"});
  // korvante-qx separates the number from the text by one more blank.
  EXPECT_EQ(records({"# Symmetry ", std::int32_t{1}}, kSecond), Lines{word + " " + blanks(11) + "1"});
  EXPECT_EQ(records({"# Symmetry ", std::int32_t{100}}, kSecond), Lines{word + " " + blanks(9) + "100"});
  // The second style's extra blank gives 12 + 1 + 12 = 25.
  EXPECT_EQ(records({"# Symmetry ", std::int32_t{1}}, kFirst)[0].size(), 24u);
  EXPECT_EQ(records({"# Symmetry ", std::int32_t{1}}, kSecond)[0].size(), 25u);
}

TEST(FreeFormatRecords, SingleTextsOpenWithABlankInBothEditions) {
  for (const OutputStyle& style : {kFirst, kSecond}) {
    EXPECT_EQ(free_format_text("# E/eV, f / a.u., R / 10**40 cgs", style), " # E/eV, f / a.u., R / 10**40 cgs");
    const std::string graph = "# E/eV, epsilon/10**(-3)l/(mol cm) , delta epsilon / l/(mol cm)";
    EXPECT_EQ(free_format_text(graph, style), " " + graph);
    // The single leading blank is the only addition, so the 63-character text becomes 64.
    EXPECT_EQ(free_format_text(graph, style).size(), 64u);
    // A 47-character text plus the leading blank.
    EXPECT_EQ(free_format_text("Note: use the script \"lintrax\" to plot the data", style).size(), 48u);
  }
}

TEST(FreeFormatRecords, RecordWithoutItems) {
  // A record with no items is one blank in the first style and an empty line in the second.
  EXPECT_EQ(free_format_empty(kFirst), " ");
  EXPECT_EQ(free_format_empty(kSecond), "");
  EXPECT_EQ(records({}, kFirst), Lines{" "});
  EXPECT_EQ(records({}, kSecond), Lines{""});
}

TEST(FreeFormatRecords, SeparatorsBetweenItems) {
  // The double fields are 3 blanks, the digits and 5 blanks: 3 + 16 + 5 = 24 columns in the first
  // style and 3 + 17 + 5 = 25 in the second.
  const std::string number = blanks(11) + "7";
  const std::string half = "   1.50000000000000     ";        // korvante3's 24 columns
  const std::string half_qx = "   1.500000000000000     ";     // korvante-qx's 25 columns
  // Two texts run together in both editions.
  EXPECT_EQ(records({"ab", "cd"}, kFirst), Lines{" abcd"});
  EXPECT_EQ(records({"ab", "cd"}, kSecond), Lines{" abcd"});
  // A leading number: no blank before it in korvante3.
  EXPECT_EQ(records({std::int32_t{7}}, kFirst), Lines{number});
  EXPECT_EQ(records({std::int32_t{7}}, kSecond), Lines{" " + number});
  // Numbers side by side in korvante3, separated in korvante-qx.
  EXPECT_EQ(records({std::int32_t{7}, std::int32_t{7}}, kFirst), Lines{number + number});
  EXPECT_EQ(records({std::int32_t{7}, std::int32_t{7}}, kSecond), Lines{" " + number + " " + number});
  // A text after a number gets a blank in both.
  EXPECT_EQ(records({1.5, "ab"}, kFirst), Lines{half + " ab"});
  // The second style opens the record with a blank before the number and also puts a blank between
  // the number and the text.
  EXPECT_EQ(records({1.5, "ab"}, kSecond), Lines{" " + half_qx + " ab"});
}

TEST(FreeFormatRecords, FirstEditionStartsANewRecordForANumberThatDoesNotFit) {
  const std::string one = "   1.00000000000000     ";
  const std::string two = "   2.00000000000000     ";
  const std::string three = "   3.00000000000000     ";
  const std::string four = "   4.00000000000000     ";
  // Three 24-column fields fill 72 columns; the fourth starts the next record.
  const Lines dump = records({1.0, 2.0, 3.0, 4.0}, kFirst);
  // The record that starts with the fourth number has no leading blank.
  EXPECT_EQ(dump, (Lines{one + two + three, four}));
  EXPECT_EQ(dump[0].size(), 72u);
  // A field that just fits the 80 columns stays; one column more does not.
  EXPECT_EQ(records({letters(67), std::int32_t{7}}, kFirst), Lines{" " + letters(67) + blanks(11) + "7"});
  EXPECT_EQ(records({letters(68), std::int32_t{7}}, kFirst), (Lines{" " + letters(68), blanks(11) + "7"}));
  // 1 + 7 + 3 × 24 = 80, so all three numbers stay on the first line.
  EXPECT_EQ(records({letters(7), 1.0, 2.0, 3.0}, kFirst), Lines{" " + letters(7) + one + two + three});
}

TEST(FreeFormatRecords, SecondEditionStartsANewRecordBeforeReaching80) {
  const std::string number = blanks(11) + "7";
  // 1 + 65 + 1 + 12 = 79 stays below 80; with 66 letters the total reaches 80, which forces the
  // break.
  EXPECT_EQ(records({letters(65), std::int32_t{7}}, kSecond), Lines{" " + letters(65) + " " + number});
  // 80 characters would be reached: the separating blank stays behind.
  EXPECT_EQ(records({letters(66), std::int32_t{7}}, kSecond), (Lines{" " + letters(66) + " ", " " + number}));
  const std::string one = "   1.000000000000000     ";
  const std::string four = "   4.000000000000000     ";
  const Lines dump = records({1.0, 1.0, 1.0, 4.0}, kSecond);
  // The first line holds 1 + 3 × (25 + 1) = 79 columns; the fourth field would pass 80.
  EXPECT_EQ(dump, (Lines{" " + one + " " + one + " " + one + " ", " " + four}));
}

TEST(ExponentLine, FieldsSideBySide) {
  // A line of "graph.dat" inside the window, and one outside.
  EXPECT_EQ(exponent_line({4.5, 0.2518434, 0.1526191, 1.526191}, kFirst),
            "  0.4500000E+01  0.2518434E+00  0.1526191E+00  0.1526191E+01");
  // Each field is 15 columns wide; a minus sign takes the place of one of the two leading blanks.
  EXPECT_EQ(exponent_line({5.5, 0.5036868, -0.1144643}, kSecond), "  0.5500000E+01  0.5036868E+00 -0.1144643E+00");
  // The grid with one step: its energies are NaN, then infinity.
  const double invalid = -std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // The first style writes the word left-aligned in the 15 columns and shows no sign for the NaN
  // or for -0.0.
  EXPECT_EQ(exponent_line({invalid, 0.0, -0.0}, kFirst), " NaN" + blanks(11) + "  0.0000000E+00  0.0000000E+00");
  EXPECT_EQ(exponent_line({infinity, 0.0, 0.0}, kFirst), " Infinity" + blanks(6) + "  0.0000000E+00  0.0000000E+00");
  // The second style right-aligns the lower-case word and keeps the NaN's sign bit.
  EXPECT_EQ(exponent_line({invalid, invalid, invalid}, kSecond), blanks(11) + "-nan" + blanks(11) + "-nan" + blanks(11) + "-nan");
  EXPECT_EQ(exponent_line({infinity, 0.0, 0.0}, kSecond), blanks(12) + "inf" + "  0.0000000E+00  0.0000000E+00");
}

TEST(FramedLines, EmptyLineAroundTheTexts) {
  // Exactly one empty line is added before and one after the given texts, however many there are.
  EXPECT_EQ(framed_lines({" K O R V A N T E"}), (Lines{"", " K O R V A N T E", ""}));
  EXPECT_EQ(framed_lines({" a", " b", " c", " d"}), (Lines{"", " a", " b", " c", " d", ""}));
}

}  // namespace
}  // namespace korvante
