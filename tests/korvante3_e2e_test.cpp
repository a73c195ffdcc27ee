// End-to-end runs of korvante3: the settings group and the whole listing on
// standard input, every byte of both console streams, the exit status and the
// files left in the working directory.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "expected_text.h"
#include "support.h"

namespace {

using namespace korvante::testing;

const std::string kProgram = KORVANTE3_BIN;

// ---------------------------------------------------------------------------
// Expected text.

constexpr std::string_view kBanner = "\n K O R V A N T E\n\n";

// korvante3 writes a NaN or an infinity from the second column of its field.
constexpr std::string_view kNaN = " NaN           ";
constexpr std::string_view kInfinity = " Infinity      ";

std::string impulses(const std::vector<Block>& blocks) {
  std::string text(kImpulsesHeader);
  for (std::size_t u = 0; u < blocks.size(); ++u) {
    text += " # Symmetry " + right(std::to_string(u + 1), 12) + "\n";
    for (const std::string& line : blocks[u]) text += line;
    text += " \n \n";
  }
  return text;
}

std::string repeat(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// ---------------------------------------------------------------------------
// Input in korvante3's layout.

struct Excitation {
  std::string_view energy, strength, rotatory;
};
using Symmetry = std::vector<Excitation>;

// Heading lines of the program that made the listing. They start with "#",
// which no value can, so a reader that skips too few lines stops on them.
std::string headings(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "# heading line " + std::to_string(i) + " of the listing\n";
  return text;
}

// Per symmetry: 7 heading lines, "i x E f y" records, 7 lines, "i R a b c"
// records, 2 lines.
std::string listing(const std::vector<Symmetry>& symmetries) {
  std::string text;
  for (const Symmetry& symmetry : symmetries) {
    text += headings(7);
    int index = 0;
    for (const Excitation& e : symmetry) {
      text += "  " + std::to_string(++index) + "  1.25  " + std::string(e.energy) + "  " +
              std::string(e.strength) + "  0.75\n";
    }
    text += headings(7);
    index = 0;
    for (const Excitation& e : symmetry) {
      text += "  " + std::to_string(++index) + "  " + std::string(e.rotatory) + "  0.5  0.25  0.125\n";
    }
    text += headings(2);
  }
  return text;
}

// ---------------------------------------------------------------------------
// Checks.

std::vector<std::string> entries(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string> kBothFiles{"graph.dat", "impulses.dat"};

constexpr std::string_view kOldImpulses = " lines of an earlier run\n  0.1000000E+01\n";
constexpr std::string_view kOldGraph = " an earlier graph\n";

void leave_earlier_files(const TempDir& dir) {
  dir.write("impulses.dat", kOldImpulses);
  dir.write("graph.dat", kOldGraph);
}

// A fatal run-time error: its diagnostic's wording is free, but it is there,
// and no end of the program's own follows it.
void expect_fatal_runtime_error(const RunResult& result, int status) {
  EXPECT_EQ(result.status, status);
  EXPECT_FALSE(result.err.empty());
  for (std::string_view text : {"normal termination", "error termination", "window in error"}) {
    EXPECT_EQ(result.err.find(text), std::string::npos) << result.err;
  }
}

// ---------------------------------------------------------------------------
// Normal runs.

struct NormalRun {
  std::string name;
  std::string input;    // settings group and listing
  std::string reports;  // standard output between the banner and the closing note
  std::string impulses;
  std::string graph;
};

void PrintTo(const NormalRun& run, std::ostream* os) { *os << run.name; }

const Excitation kAt5{"5.0", "0.1", "10.0"};
const std::string kAt5Impulses = impulses({{row({"0.5000000E+01", "0.1000000E+00", "0.1000000E+02"})}});

const Excitation kAt4{"4.0", "0.1", "10.0"};
const Excitation kAt6{"6.0", "0.2", "-5.0"};
const Block kAt4And6Block{row({"0.4000000E+01", "0.1000000E+00", "0.1000000E+02"}),
                          row({"0.6000000E+01", "0.2000000E+00", "-0.5000000E+01"})};

// The six grid lines of 4.0 and 6.0 eV at SIGMA 0.2 from 4.0 eV in steps of
// 0.5 eV, with the window from 4.5 eV (included) to 5.5 eV (excluded).
const std::vector<std::string> kWindowedGraph{
    row({"0.4000000E+01", "0.5731929E+01", "0.3473594E+01"}),
    row({"0.4500000E+01", "0.2518434E+00", "0.1526191E+00", "0.1526191E+01"}),
    row({"0.5000000E+01", "0.6408274E-04", "0.3236220E-05", "0.3236220E-04"}),
    row({"0.5500000E+01", "0.5036868E+00", "-0.1144643E+00"}),
    row({"0.6000000E+01", "0.1146386E+02", "-0.2605196E+01"}),
    row({"0.6500000E+01", "0.5036868E+00", "-0.1144643E+00"}),
};

std::vector<NormalRun> normal_runs() {
  const std::string one_of_one = excitations_report("1", "1");
  const std::string two_of_two = excitations_report("2", "2");
  return {
      {"EmpiricalWidth", "&PLOT NSYME=1, NPOINTS=0, BORDER=0.0 /\n" + listing({{kAt5}}),
       std::string(kEmpiricalReport) + one_of_one, kAt5Impulses,
       graph({row({"0.5000000E+01", "0.6139029E+01", "0.4650374E+01"})})},
      {"EmpiricalWidthLorentz", "&PLOT NSYME=1, NPOINTS=0, BORDER=0.0, LORENTZ=T /\n" + listing({{kAt5}}),
       std::string(kEmpiricalReport) + one_of_one, kAt5Impulses,
       graph({row({"0.5000000E+01", "0.4898236E+01", "0.3710462E+01"})})},
      {"FixedWidth", "&PLOT NSYME=1, SIGMA=0.2, NPOINTS=0, BORDER=0.0 /\n" + listing({{kAt5}}),
       fixed_width_report("0.200") + one_of_one, kAt5Impulses,
       graph({row({"0.5000000E+01", "0.5731929E+01", "0.4341993E+01"})})},
      // The report shows SIGMA as read, before LORENTZ doubles it.
      {"FixedWidthLorentz", "&PLOT NSYME=1, SIGMA=0.2, NPOINTS=0, BORDER=0.0, LORENTZ=.TRUE. /\n" + listing({{kAt5}}),
       fixed_width_report("0.200") + one_of_one, kAt5Impulses,
       graph({row({"0.5000000E+01", "0.4573418E+01", "0.3464409E+01"})})},
      {"FixedWidthOld", "&PLOT NSYME=1, SIGMA=0.2, NPOINTS=0, BORDER=0.0, OLD=T /\n" + listing({{kAt5}}),
       fixed_width_report("0.200") + std::string(kOldReport) + one_of_one,
       impulses({{row({"0.5000000E+01", "0.1000000E+00", "0.2000000E+02"})}}),
       graph({row({"0.5000000E+01", "0.5731929E+01", "0.8683985E+01"})})},
      {"OldAndInvert", "&PLOT NSYME=1, SIGMA=0.2, NPOINTS=0, BORDER=0.0, OLD=T, INVERT=T /\n" + listing({{kAt5}}),
       fixed_width_report("0.200") + std::string(kOldReport) + one_of_one,
       impulses({{row({"0.5000000E+01", "0.1000000E+00", "-0.2000000E+02"})}}),
       graph({row({"0.5000000E+01", "0.5731929E+01", "-0.8683985E+01"})})},
      {"Window",
       "&PLOT NSYME=2, SIGMA=0.2, BORDER=0.0, NPOINTS=5, WINDOW=4.5,5.5, MAGNIFICATION=10 /\n" +
           listing({{kAt4, kAt6}}),
       fixed_width_report("0.200") + two_of_two, impulses({kAt4And6Block}), graph(kWindowedGraph)},
      // Symmetries of 2 and 1 excitations, the first in descending order: the
      // file keeps the listing's order, the grid and the sums the sorted one.
      // The excitation at 5.0 eV has no strength and adds only zeros.
      {"TwoSymmetriesSorted",
       "&PLOT NSYME=2,1, SIGMA=0.2, BORDER=0.0, NPOINTS=5, WINDOW=4.5,5.5 /\n" +
           listing({{kAt6, kAt4}, {{"5.0", "0.0", "0.0"}}}),
       fixed_width_report("0.200") + excitations_report("3", "3"),
       impulses({{kAt4And6Block[1], kAt4And6Block[0]},
                 {row({"0.5000000E+01", "0.0000000E+00", "0.0000000E+00"})}}),
       graph(kWindowedGraph)},
      // Equal bounds: the window is in force, and 5.0 <= E < 5.0 holds nowhere.
      {"EqualWindowBounds",
       "&PLOT NSYME=2, SIGMA=0.2, BORDER=0.0, NPOINTS=5, WINDOW=5.0,5.0 /\n" + listing({{kAt4, kAt6}}),
       fixed_width_report("0.200") + two_of_two, impulses({kAt4And6Block}),
       graph({kWindowedGraph[0], row({"0.4500000E+01", "0.2518434E+00", "0.1526191E+00"}),
              row({"0.5000000E+01", "0.6408274E-04", "0.3236220E-05"}), kWindowedGraph[3], kWindowedGraph[4],
              kWindowedGraph[5]})},
      // 3.8 eV from the excitation at 5.0 eV its Gaussian is subnormal, not zero.
      {"FarTailSubnormal",
       "&PLOT NSYME=2, SIGMA=0.1, BORDER=0.0, NPOINTS=0 /\n" + listing({{{"1.2", "0.0", "0.0"}, kAt5}}),
       fixed_width_report("0.100") + two_of_two,
       impulses({{row({"0.1200000E+01", "0.0000000E+00", "0.0000000E+00"}),
                  row({"0.5000000E+01", "0.1000000E+00", "0.1000000E+02"})}}),
       graph({row({"0.1200000E+01", "0.3152934-312", "0.2388378-312"})})},
      {"NoGridPoints", "&PLOT NSYME=1, SIGMA=0.2, NPOINTS=-1 /\n" + listing({{kAt5}}),
       fixed_width_report("0.200") + one_of_one, kAt5Impulses, graph({})},
      // The step is the range over zero: 0 x infinity is NaN, then infinity,
      // where every Gaussian is zero.
      {"OneGridStepInfinite", "&PLOT NSYME=1, SIGMA=0.2, NPOINTS=1 /\n" + listing({{kAt5}}),
       fixed_width_report("0.200") + one_of_one, kAt5Impulses,
       graph({row({kNaN, kNaN, kNaN}), row({kInfinity, "0.0000000E+00", "0.0000000E+00"})})},
      // A zero range over zero steps: the step and every grid energy are NaN.
      {"OneGridStepZeroRange", "&PLOT NSYME=1, SIGMA=0.2, NPOINTS=1, BORDER=0.0 /\n" + listing({{kAt5}}),
       fixed_width_report("0.200") + one_of_one, kAt5Impulses,
       graph({row({kNaN, kNaN, kNaN}), row({kNaN, kNaN, kNaN})})},
      // NEXCIT 1 without a border: no range, every point at the lowest energy,
      // and the excitation at 6.0 eV still adds to every point.
      {"ZeroRangeAllPointsAlike",
       "&PLOT NSYME=2, NEXCIT=1, SIGMA=0.2, BORDER=0.0, NPOINTS=3 /\n" + listing({{kAt4, kAt6}}),
       fixed_width_report("0.200") + excitations_report("1", "2"), impulses({kAt4And6Block}),
       graph(std::vector<std::string>(4, kWindowedGraph[0]))},
      // An empirical width of zero makes the Gaussian NaN at every grid point.
      {"ZeroEnergyEmpirical", "&PLOT NSYME=2, NPOINTS=2, BORDER=0.0 /\n" + listing({{{"0.0", "0.1", "10.0"}, kAt5}}),
       std::string(kEmpiricalReport) + two_of_two,
       impulses({{row({"0.0000000E+00", "0.1000000E+00", "0.1000000E+02"}),
                  row({"0.5000000E+01", "0.1000000E+00", "0.1000000E+02"})}}),
       graph({row({"0.0000000E+00", kNaN, kNaN}), row({"0.5000000E+01", kNaN, kNaN}),
              row({"0.1000000E+02", kNaN, kNaN})})},
      // Degeneracy 2 doubles f and R of the first symmetry, 0 clears the second.
      {"Degeneracies",
       "&PLOT NSYME=1,1, NDEGEN=2,0, SIGMA=0.2, NPOINTS=0, BORDER=0.0 /\n" +
           listing({{{"5.0", "0.05", "5.0"}}, {{"6.0", "0.3", "7.0"}}}),
       fixed_width_report("0.200") + two_of_two,
       impulses({{row({"0.5000000E+01", "0.1000000E+00", "0.1000000E+02"})},
                 {row({"0.6000000E+01", "0.0000000E+00", "0.0000000E+00"})}}),
       graph({row({"0.5000000E+01", "0.5731929E+01", "0.4341993E+01"})})},
      // A zero rotatory strength turned by INVERT is -0: still a plain zero field.
      {"InvertedZeroStrength", "&PLOT NSYME=1, SIGMA=0.2, NPOINTS=-1, INVERT=T /\n" + listing({{{"5.0", "0.1", "0.0"}}}),
       fixed_width_report("0.200") + one_of_one,
       impulses({{row({"0.5000000E+01", "0.1000000E+00", "0.0000000E+00"})}}), graph({})},
      // Each block's record ended by "/": the rest of the record keeps its
      // zeros and the next line skip starts on the following line.
      {"RecordsEndedBySlash",
       "&PLOT NSYME=1, SIGMA=0.2, NPOINTS=0, BORDER=0.0 /\n" + headings(7) + "  1  1.25  5.0  0.1 /\n" + headings(7) +
           "  1  10.0 /\n" + headings(2),
       fixed_width_report("0.200") + one_of_one, kAt5Impulses,
       graph({row({"0.5000000E+01", "0.5731929E+01", "0.4341993E+01"})})},
      {"SigmaReportRoundsTieDown", "&PLOT NSYME=1, SIGMA=0.0625, NPOINTS=-1 /\n" + listing({{kAt5}}),
       fixed_width_report("0.062") + one_of_one, kAt5Impulses, graph({})},
      {"SigmaReportTooWide", "&PLOT NSYME=1, SIGMA=10.0, NPOINTS=-1 /\n" + listing({{kAt5}}),
       fixed_width_report("*****") + one_of_one, kAt5Impulses, graph({})},
      {"TenSymmetryHeadings",
       "&PLOT NSYME=1,1,1,1,1,1,1,1,1,1, SIGMA=0.2, NPOINTS=-1 /\n" + listing(std::vector<Symmetry>(10, {kAt5})),
       fixed_width_report("0.200") + excitations_report("10", "10"),
       impulses(std::vector<Block>(10, {row({"0.5000000E+01", "0.1000000E+00", "0.1000000E+02"})})), graph({})},
  };
}

class NormalRunTest : public ::testing::TestWithParam<NormalRun> {};

TEST_P(NormalRunTest, WritesEveryByteAndEndsNormally) {
  const NormalRun& expected = GetParam();
  TempDir dir;
  const RunResult result = run_program(kProgram, dir, expected.input);
  EXPECT_EQ(result.out, std::string(kBanner) + expected.reports + std::string(kClosingNote));
  EXPECT_EQ(result.err, kNormalEnd);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("impulses.dat"), expected.impulses);
  EXPECT_EQ(dir.read("graph.dat"), expected.graph);
  EXPECT_EQ(entries(dir), kBothFiles);
}

INSTANTIATE_TEST_SUITE_P(Korvante3, NormalRunTest, ::testing::ValuesIn(normal_runs()),
                         [](const ::testing::TestParamInfo<NormalRun>& info) { return info.param.name; });

// The layout rules above, spelled out once in full so that the helpers that
// build the expected text are themselves pinned down.
TEST(Korvante3Run, LiteralBytesOfOneRun) {
  TempDir dir;
  const RunResult result = run_program(kProgram, dir, "&PLOT NSYME=1, SIGMA=0.2, NPOINTS=0, BORDER=0.0 /\n" + listing({{kAt5}}));
  EXPECT_EQ(result.out,
            "\n"
            " K O R V A N T E\n"
            "\n"
            " using fixed linewidth of 0.200 eV\n"
            " using    1 out of    1 excitations for the graph data\n"
            " Note: use the script \"lintrax\" to plot the data\n");
  EXPECT_EQ(result.err, "normal termination\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("impulses.dat"),
            " # E/eV, f / a.u., R / 10**40 cgs\n"
            " # Symmetry            1\n"
            "  0.5000000E+01  0.1000000E+00  0.1000000E+02\n"
            " \n"
            " \n");
  EXPECT_EQ(dir.read("graph.dat"),
            " # E/eV, epsilon/10**(-3)l/(mol cm) , delta epsilon / l/(mol cm)\n"
            "  0.5000000E+01  0.5731929E+01  0.4341993E+01\n");
}

TEST(Korvante3Run, MergedStreamsKeepProgramOrder) {
  TempDir dir;
  RunOptions options;
  options.merge_streams = true;
  const RunResult result =
      run_program(kProgram, dir, "&PLOT NSYME=1, SIGMA=0.2, NPOINTS=0, BORDER=0.0, OLD=T /\n" + listing({{kAt5}}), options);
  EXPECT_EQ(result.out, std::string(kBanner) + fixed_width_report("0.200") + std::string(kOldReport) +
                            excitations_report("1", "1") + std::string(kClosingNote) + std::string(kNormalEnd));
  EXPECT_EQ(result.status, 0);
}

TEST(Korvante3Run, EarlierLongerFilesAreReplacedWhole) {
  TempDir dir;
  dir.write("impulses.dat", repeat(" a line of an earlier, much longer stick spectrum\n", 200));
  dir.write("graph.dat", repeat("  0.1000000E+01  0.1000000E+01  0.1000000E+01\n", 300));
  const RunResult result = run_program(kProgram, dir, "&PLOT NSYME=1, SIGMA=0.2, NPOINTS=0, BORDER=0.0 /\n" + listing({{kAt5}}));
  EXPECT_EQ(result.err, kNormalEnd);
  EXPECT_EQ(dir.read("impulses.dat"), kAt5Impulses);
  EXPECT_EQ(dir.read("graph.dat"), graph({row({"0.5000000E+01", "0.5731929E+01", "0.4341993E+01"})}));
}

// 12345 excitations: both numbers of the report overflow I4.
TEST(Korvante3Run, ExcitationCountBeyondFourDigits) {
  constexpr int kCount = 12345;
  TempDir dir;
  const RunResult result = run_program(kProgram, dir, "&PLOT NSYME=12345, SIGMA=0.2, NPOINTS=-1 /\n" +
                                                          listing({Symmetry(kCount, kAt5)}));
  EXPECT_EQ(result.out, std::string(kBanner) + fixed_width_report("0.200") + excitations_report("****", "****") +
                            std::string(kClosingNote));
  EXPECT_EQ(result.err, kNormalEnd);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("impulses.dat"),
            impulses({Block(kCount, row({"0.5000000E+01", "0.1000000E+00", "0.1000000E+02"}))}));
  EXPECT_EQ(dir.read("graph.dat"), graph({}));
}

// ---------------------------------------------------------------------------
// Ends that the program detects itself: exit status 0 and a termination text.

struct CheckedEnd {
  std::string name;
  std::string group;
  bool earlier_files;   // impulses.dat and graph.dat present before the run
  std::string reports;  // standard output after the banner
  std::string err;
  bool files_kept;  // false: both deleted; true: as before the run, or created empty
};

void PrintTo(const CheckedEnd& end, std::ostream* os) { *os << end.name; }

std::vector<CheckedEnd> checked_ends() {
  const std::string sigma_message = " linewidth < 0 requested. aborting ...\n" + std::string(kErrorEnd);
  const std::string nsyme_message = " error nsyme: no entries found. aborting ...\n" + std::string(kErrorEnd);
  const std::string nexcit_message =
      " error: nexcit is greater than no. of energies. aborting\n" + std::string(kErrorEnd);
  const std::string empirical(kEmpiricalReport);
  return {
      {"NegativeSigma", "&PLOT NSYME=1, SIGMA=-0.1 /\n", false, "", sigma_message, false},
      {"NegativeSigmaBeforeWindow", "&PLOT NSYME=1, SIGMA=-0.1, WINDOW=6.0,5.0 /\n", true, "", sigma_message, false},
      {"NoSymmetry", "&PLOT NSYME=0,5 /\n", true, empirical, nsyme_message, false},
      {"NegativeFirstSymmetry", "&PLOT NSYME=-3 /\n", false, empirical, nsyme_message, false},
      {"NexcitBeyondCount", "&PLOT NSYME=2, NEXCIT=3 /\n", true, empirical, nexcit_message, false},
      {"InvertedWindowKeepsFiles", "&PLOT NSYME=1, WINDOW=6.0,5.0 /\n", true, empirical, std::string(kWindowEnd), true},
      {"InvertedWindowCreatesFiles", "&PLOT NSYME=1, SIGMA=0.2, OLD=T, WINDOW=6.0,5.0 /\n", false,
       fixed_width_report("0.200") + std::string(kOldReport), std::string(kWindowEnd), true},
      // The window test comes before the count of symmetries.
      {"InvertedWindowBeforeNoSymmetry", "&PLOT WINDOW=6.0,5.0 /\n", true, empirical, std::string(kWindowEnd), true},
  };
}

class CheckedEndTest : public ::testing::TestWithParam<CheckedEnd> {};

TEST_P(CheckedEndTest, EndsWithItsTerminationText) {
  const CheckedEnd& expected = GetParam();
  TempDir dir;
  if (expected.earlier_files) leave_earlier_files(dir);
  const RunResult result = run_program(kProgram, dir, expected.group);
  EXPECT_EQ(result.out, std::string(kBanner) + expected.reports);
  EXPECT_EQ(result.err, expected.err);
  EXPECT_EQ(result.status, 0);
  if (!expected.files_kept) {
    EXPECT_EQ(entries(dir), std::vector<std::string>{});
  } else {
    EXPECT_EQ(entries(dir), kBothFiles);
    EXPECT_EQ(dir.read("impulses.dat"), expected.earlier_files ? kOldImpulses : "");
    EXPECT_EQ(dir.read("graph.dat"), expected.earlier_files ? kOldGraph : "");
  }
}

INSTANTIATE_TEST_SUITE_P(Korvante3, CheckedEndTest, ::testing::ValuesIn(checked_ends()),
                         [](const ::testing::TestParamInfo<CheckedEnd>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Fatal run-time errors: the error's number as exit status, no termination
// text, every line written before the error in its file.

TEST(Korvante3FatalError, MissingGroupLeavesEarlierFiles) {
  TempDir dir;
  leave_earlier_files(dir);
  const RunResult result = run_program(kProgram, dir, "a title line and no settings group\n");
  expect_fatal_runtime_error(result, 24);
  EXPECT_EQ(result.out, kBanner);
  EXPECT_EQ(dir.read("impulses.dat"), kOldImpulses);
  EXPECT_EQ(dir.read("graph.dat"), kOldGraph);
}

// ev belongs to korvante-qx's group only.
TEST(Korvante3FatalError, SettingOfTheOtherProgramIsNotInTheGroup) {
  TempDir dir;
  const RunResult result = run_program(kProgram, dir, "&PLOT NSYME=1, ev=T /\n" + listing({{kAt5}}));
  expect_fatal_runtime_error(result, 19);
  EXPECT_EQ(result.out, kBanner);
  EXPECT_EQ(entries(dir), kBothFiles);
  EXPECT_EQ(dir.read("impulses.dat"), "");
  EXPECT_EQ(dir.read("graph.dat"), "");
}

TEST(Korvante3FatalError, ListingEndingInThirdSymmetryKeepsFinishedBlocks) {
  TempDir dir;
  leave_earlier_files(dir);
  const std::string complete = listing({{kAt5}, {kAt4}});
  const RunResult result =
      run_program(kProgram, dir, "&PLOT NSYME=1,1,1, SIGMA=0.2 /\n" + complete + headings(7) + "  1  1.25  6.0  0.2  0.75\n");
  expect_fatal_runtime_error(result, 24);
  EXPECT_EQ(result.out, std::string(kBanner) + fixed_width_report("0.200") + excitations_report("3", "3"));
  EXPECT_EQ(dir.read("impulses.dat"), impulses({{row({"0.5000000E+01", "0.1000000E+00", "0.1000000E+02"})},
                                                {row({"0.4000000E+01", "0.1000000E+00", "0.1000000E+02"})}}));
  EXPECT_EQ(dir.read("graph.dat"), kOldGraph);
}

// The diagnostic line: the error's number in parentheses, what failed (with
// the word of the input that failed, where the reader holds one), the unit
// and the file, and for a read the input line reached.
enum class Surroundings { Usual, UnwritableDirectory, SmallMemory };

struct Diagnostic {
  std::string name;
  std::string input;
  Surroundings surroundings;
  std::string reports;  // standard output after the banner
  int status;
  std::string err;
};

void PrintTo(const Diagnostic& d, std::ostream* os) { *os << d.name; }

std::vector<Diagnostic> diagnostics() {
  const std::string one_record = headings(7) + "  1  1.25  5.0  0.1  0.75\n";
  const std::string reports = std::string(kEmpiricalReport) + excitations_report("1", "1");
  const std::string in_settings = ", unit 5, file standard input, line 1\n";
  const std::string too_many = std::string(kEmpiricalReport) + excitations_report("****", "****");
  std::vector<Diagnostic> rows = {
      {"SettingsGroupError", "&PLOT NSYME=1, WINDOW=1.0,2.0,3.0 /\n", Surroundings::Usual, "", 18,
       "korvante3: run-time error (18): too many values for an item of the settings group" + in_settings},
      {"UnknownNameAsWritten", "&PLOT NSYME=1, SigmaA=0.2 /\n" + listing({{kAt5}}), Surroundings::Usual, "", 19,
       "korvante3: run-time error (19): name not in the settings group: SigmaA" + in_settings},
      {"QuotedTextGivenToASetting", "&PLOT NSYME=1, SIGMA='abc' /\n" + listing({{kAt5}}), Surroundings::Usual, "",
       64, "korvante3: run-time error (64): text given to a setting of the settings group: 'abc'" + in_settings},
      {"WordWhereAValueIsDue", "&PLOT NSYME=1, SIGMA=NaN /\n", Surroundings::Usual, "", 17,
       "korvante3: run-time error (17): syntax error in the settings group: NaN" + in_settings},
      {"ListingEndsEarly", "&PLOT NSYME=1 /\n" + one_record, Surroundings::Usual, reports, 24,
       "korvante3: run-time error (24): end of input during read, unit 5, file standard input, line 9\n"},
      {"ListingValueDoesNotConvert", "&PLOT NSYME=1 /\n" + headings(7) + "  1  1.25  1E400  0.1  0.75\n",
       Surroundings::Usual, reports, 64,
       "korvante3: run-time error (64): input value does not convert: 1E400, unit 5, file standard input, "
       "line 9\n"},
      // A control character of the input never reaches the terminal as it is.
      {"ListingValueNotANumber", "&PLOT NSYME=1 /\n" + headings(7) + "  1  1.25  5.0\x1b[2J  0.1  0.75\n",
       Surroundings::Usual, reports, 59,
       "korvante3: run-time error (59): syntax error in list input: 5.0\\x1B[2J, unit 5, file standard input, "
       "line 9\n"},
      {"EmptyInput", "", Surroundings::Usual, "", 24,
       "korvante3: run-time error (24): end of file before the settings group, unit 5, file standard input\n"},
      {"OutputFileCannotBeOpened", "&PLOT NSYME=1 /\n" + listing({{kAt5}}), Surroundings::UnwritableDirectory, "", 9,
       "korvante3: run-time error (9): permission denied: cannot open or create the file, file impulses.dat\n"},
      {"QuotedTextInTheListing", "&PLOT NSYME=1 /\n" + headings(7) + "  1  0.0  'abc'  0.1  0.0\n",
       Surroundings::Usual, reports, 64,
       "korvante3: run-time error (64): input value does not convert: 'abc', unit 5, file standard input, "
       "line 9\n"},
      {"RepeatedQuotedText", "&PLOT NSYME=1 /\n" + headings(7) + "  1  0.0  2*'abc'  0.0\n", Surroundings::Usual,
       reports, 64,
       "korvante3: run-time error (64): input value does not convert: 2*'abc', unit 5, file standard input, "
       "line 9\n"},
      // 59652324 rows of 72 bytes.
      {"TableBeyond32Bits", "&PLOT NSYME=59652324 /\n", Surroundings::Usual, too_many, 179,
       "korvante3: run-time error (179): the excitation table of 4294967328 bytes is beyond 32 bits, "
       "table RESULTS\n"},
  };
#ifndef KORVANTE_SANITIZE  // a sanitizer's shadow memory needs more address space than the limit
  rows.push_back({"TableThatCannotBeHad", "&PLOT NSYME=59652323 /\n", Surroundings::SmallMemory, too_many, 41,
                  "korvante3: run-time error (41): not enough memory for 4294967256 bytes, table RESULTS\n"});
#endif
  return rows;
}

class DiagnosticTest : public ::testing::TestWithParam<Diagnostic> {};

TEST_P(DiagnosticTest, GivesTheErrorNumberInParentheses) {
  const Diagnostic& expected = GetParam();
  TempDir dir;
  RunOptions options;
  if (expected.surroundings == Surroundings::UnwritableDirectory) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // owned by root: nobody may not create files
    options.unprivileged = true;
  }
  if (expected.surroundings == Surroundings::SmallMemory) options.memory_limit = "1000000000";
  const RunResult result = run_program(kProgram, dir, expected.input, options);
  EXPECT_EQ(result.out, std::string(kBanner) + expected.reports);
  EXPECT_EQ(result.err, expected.err);
  EXPECT_EQ(result.status, expected.status);
}

INSTANTIATE_TEST_SUITE_P(Korvante3, DiagnosticTest, ::testing::ValuesIn(diagnostics()),
                         [](const ::testing::TestParamInfo<Diagnostic>& info) { return info.param.name; });

TEST(Korvante3FatalError, DirectoryWithoutWritePermission) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // owned by root: nobody may not create files
  RunOptions options;
  options.unprivileged = true;
  const RunResult result = run_program(kProgram, dir, "&PLOT NSYME=1 /\n" + listing({{kAt5}}), options);
  expect_fatal_runtime_error(result, 9);
  EXPECT_EQ(result.out, kBanner);
  EXPECT_EQ(entries(dir), std::vector<std::string>{});
}

}  // namespace
