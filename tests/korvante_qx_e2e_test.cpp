// End-to-end runs of korvante-qx: the settings group, energies and rotatory
// strengths on standard input, oscillator strengths from the optional file
// "spectrum"; every byte of both console streams, the exit status and the
// files left in the working directory, "spectrum" always unchanged.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expected_text.h"
#include "support.h"

namespace {

using namespace korvante::testing;

const std::string kProgram = KORVANTE_QX_BIN;

// ---------------------------------------------------------------------------
// Expected text.

constexpr std::string_view kBanner = "\n K O R V A N T E - QX\n\n";
constexpr std::string_view kWarning =
    "\n"
    " WARNING: lowest excitation energy is smaller than 2 eV.\n"
    " The CD spectrum will be obscured at low energies due to\n"
    " assumptions about the line shapes and line widths and\n"
    " approximations to their integrated values\n"
    "\n";

// korvante-qx puts a blank between the heading text and the number, and
// closes each symmetry with two empty lines.
std::string impulses(const std::vector<Block>& blocks) {
  std::string text(kImpulsesHeader);
  for (std::size_t s = 0; s < blocks.size(); ++s) {
    text += " # Symmetry  " + right(std::to_string(s + 1), 12) + "\n";
    for (const std::string& line : blocks[s]) text += line;
    text += "\n\n";
  }
  return text;
}

// ---------------------------------------------------------------------------
// Input in korvante-qx's layout.

struct Excitation {
  std::string_view energy, strength, rotatory;
};
using Symmetry = std::vector<Excitation>;

// Heading lines. They start with "#", which no value can, so a reader that
// skips too few lines stops on them.
std::string headings(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "# heading line " + std::to_string(i) + "\n";
  return text;
}

// Standard input after the group: 3 lines before symmetry 1 and 2 before
// each later one; one "E R" record per excitation.
std::string listing(const std::vector<Symmetry>& symmetries) {
  std::string text;
  for (std::size_t s = 0; s < symmetries.size(); ++s) {
    text += headings(s == 0 ? 3 : 2);
    for (const Excitation& e : symmetries[s]) {
      text += "  " + std::string(e.energy) + "  " + std::string(e.rotatory) + "\n";
    }
  }
  return text;
}

// "spectrum": 4 lines before every symmetry; one "index f" record per
// excitation.
std::string spectrum(const std::vector<Symmetry>& symmetries) {
  std::string text;
  int index = 0;
  for (const Symmetry& symmetry : symmetries) {
    text += headings(4);
    for (const Excitation& e : symmetry) {
      text += "  " + std::to_string(++index) + "  " + std::string(e.strength) + "\n";
    }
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

const std::vector<std::string> kAllFiles{"graph.dat", "impulses.dat", "spectrum"};

constexpr std::string_view kOldImpulses = " lines of an earlier run\n  0.1000000E+01\n";
constexpr std::string_view kOldGraph = " an earlier graph\n";

void leave_earlier_files(const TempDir& dir) {
  dir.write("impulses.dat", kOldImpulses);
  dir.write("graph.dat", kOldGraph);
}

// A fatal run-time error: its diagnostic's wording is free, but it is there,
// and no end of the program's own follows it.
void expect_fatal_runtime_error(const RunResult& result) {
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(result.err.empty());
  for (std::string_view text : {"normal termination", "error termination", "window in error"}) {
    EXPECT_EQ(result.err.find(text), std::string::npos) << result.err;
  }
}

// ---------------------------------------------------------------------------
// Normal runs.

struct NormalRun {
  std::string name;
  std::string group;
  std::vector<Symmetry> symmetries;
  bool with_spectrum;
  std::string reports;  // standard output between the banner and the closing note
  bool warning;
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

// 4.0 and 6.0 eV at SIGMA 0.2 from 4.0 eV in steps of 0.5 eV, window from
// 4.5 eV (included) to 5.5 eV (excluded): the same lines as korvante3's.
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
  const std::string fixed = fixed_width_report("0.200");
  return {
      {"EmpiricalWidth", "&plot nsyme=1, npoints=0, border=0.0 /\n", {{kAt5}}, true,
       std::string(kEmpiricalReport) + one_of_one, false, kAt5Impulses,
       graph({row({"0.5000000E+01", "0.6139227E+01", "0.4650524E+01"})})},
      {"EmpiricalWidthLorentz", "&plot nsyme=1, npoints=0, border=0.0, lorentz=t /\n", {{kAt5}}, true,
       std::string(kEmpiricalReport) + one_of_one, false, kAt5Impulses,
       graph({row({"0.5000000E+01", "0.4898394E+01", "0.3710582E+01"})})},
      {"FixedWidth", "&plot nsyme=1, sigma=0.2, npoints=0, border=0.0 /\n", {{kAt5}}, true, fixed + one_of_one,
       false, kAt5Impulses, graph({row({"0.5000000E+01", "0.5731929E+01", "0.4341993E+01"})})},
      {"FixedWidthLorentz", "&plot nsyme=1, sigma=0.2, npoints=0, border=0.0, lorentz=.true. /\n", {{kAt5}}, true,
       fixed + one_of_one, false, kAt5Impulses,
       graph({row({"0.5000000E+01", "0.4573418E+01", "0.3464409E+01"})})},
      {"FixedWidthOld", "&plot nsyme=1, sigma=0.2, npoints=0, border=0.0, old=t /\n", {{kAt5}}, true,
       fixed + std::string(kOldReport) + one_of_one, false,
       impulses({{row({"0.5000000E+01", "0.1000000E+00", "0.2000000E+02"})}}),
       graph({row({"0.5000000E+01", "0.5731929E+01", "0.8683985E+01"})})},
      // Upper-case names match too.
      {"UpperCaseGroup", "&PLOT NSYME=1, SIGMA=0.2, NPOINTS=0, BORDER=0.0, OLD=T, INVERT=T /\n", {{kAt5}}, true,
       fixed + std::string(kOldReport) + one_of_one, false,
       impulses({{row({"0.5000000E+01", "0.1000000E+00", "-0.2000000E+02"})}}),
       graph({row({"0.5000000E+01", "0.5731929E+01", "-0.8683985E+01"})})},
      {"Window", "&plot nsyme=2, sigma=0.2, border=0.0, npoints=5, window=4.5,5.5, magnification=10 /\n",
       {{kAt4, kAt6}}, true, fixed + two_of_two, false, impulses({kAt4And6Block}), graph(kWindowedGraph)},
      // Symmetries of 2 and 1, the first in descending order; the excitation at
      // 5.0 eV has no strength and adds only zeros.
      {"TwoSymmetriesSorted", "&plot nsyme=2,1, sigma=0.2, border=0.0, npoints=5, window=4.5,5.5 /\n",
       {{kAt6, kAt4}, {{"5.0", "0.0", "0.0"}}}, true, fixed + excitations_report("3", "3"), false,
       impulses({{kAt4And6Block[1], kAt4And6Block[0]}, {row({"0.5000000E+01", "0.0000000E+00", "0.0000000E+00"})}}),
       graph(kWindowedGraph)},
      // The subnormal tail of the excitation at 5.0 eV; 1.2 eV brings the warning.
      {"FarTailSubnormal", "&plot nsyme=2, sigma=0.1, border=0.0, npoints=0 /\n", {{{"1.2", "0.0", "0.0"}, kAt5}},
       true, fixed_width_report("0.100") + two_of_two, true,
       impulses({{row({"0.1200000E+01", "0.0000000E+00", "0.0000000E+00"}),
                  row({"0.5000000E+01", "0.1000000E+00", "0.1000000E+02"})}}),
       graph({row({"0.1200000E+01", "0.3152934-312", "0.2388378-312"})})},
      // An infinite step: 0 x infinity is the x86 default NaN, sign bit set, and
      // it carries its sign through every sum; at infinity the Lorentzian is 0.
      {"OneGridStepInfinite", "&plot nsyme=1, sigma=0.2, npoints=1, lorentz=t /\n", {{kAt5}}, true,
       fixed + one_of_one, false, kAt5Impulses,
       graph({row({"-nan", "-nan", "-nan"}), row({"inf", "0.0000000E+00", "0.0000000E+00"})})},
      {"Degeneracies", "&plot nsyme=1,1, ndegen=2,0, sigma=0.2, npoints=0, border=0.0 /\n",
       {{{"5.0", "0.05", "5.0"}}, {{"6.0", "0.3", "7.0"}}}, true, fixed + two_of_two, false,
       impulses({{row({"0.5000000E+01", "0.1000000E+00", "0.1000000E+02"})},
                 {row({"0.6000000E+01", "0.0000000E+00", "0.0000000E+00"})}}),
       graph({row({"0.5000000E+01", "0.5731929E+01", "0.4341993E+01"})})},
      // Without "spectrum" every f and so every EPS is zero; DEPS is unchanged.
      {"WithoutSpectrum", "&plot nsyme=1, sigma=0.2, npoints=0, border=0.0 /\n", {{kAt5}}, false, fixed + one_of_one,
       false, impulses({{row({"0.5000000E+01", "0.0000000E+00", "0.1000000E+02"})}}),
       graph({row({"0.5000000E+01", "0.0000000E+00", "0.4341993E+01"})})},
      {"WarningBelowTwoEv", "&plot nsyme=1, sigma=0.2, npoints=-1 /\n", {{{"1.5", "0.1", "10.0"}}}, true,
       fixed + one_of_one, true, impulses({{row({"0.1500000E+01", "0.1000000E+00", "0.1000000E+02"})}}), graph({})},
      {"NoWarningAtTwoEv", "&plot nsyme=1, sigma=0.2, npoints=-1 /\n", {{{"2.0", "0.1", "10.0"}}}, true,
       fixed + one_of_one, false, impulses({{row({"0.2000000E+01", "0.1000000E+00", "0.1000000E+02"})}}), graph({})},
      // 16132 cm**-1 is exactly 2 eV after the conversion; R is not converted.
      {"WavenumbersAtTwoEv", "&plot nsyme=1, sigma=0.2, npoints=-1, ev=t /\n", {{{"16132", "0.1", "10.0"}}}, true,
       fixed + one_of_one, false, impulses({{row({"0.2000000E+01", "0.1000000E+00", "0.1000000E+02"})}}), graph({})},
      {"WavenumbersBelowTwoEv", "&plot nsyme=1, sigma=0.2, npoints=-1, ev=t /\n", {{{"16131", "0.1", "10.0"}}},
       true, fixed + one_of_one, true, impulses({{row({"0.1999876E+01", "0.1000000E+00", "0.1000000E+02"})}}),
       graph({})},
  };
}

class NormalRunTest : public ::testing::TestWithParam<NormalRun> {};

TEST_P(NormalRunTest, WritesEveryByteAndEndsNormally) {
  const NormalRun& expected = GetParam();
  TempDir dir;
  const std::string strengths = spectrum(expected.symmetries);
  if (expected.with_spectrum) dir.write("spectrum", strengths);
  const RunResult result = run_program(kProgram, dir, expected.group + listing(expected.symmetries));
  EXPECT_EQ(result.out, std::string(kBanner) + expected.reports + std::string(kClosingNote));
  EXPECT_EQ(result.err, std::string(expected.warning ? kWarning : "") + std::string(kNormalEnd));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("impulses.dat"), expected.impulses);
  EXPECT_EQ(dir.read("graph.dat"), expected.graph);
  if (expected.with_spectrum) {
    EXPECT_EQ(entries(dir), kAllFiles);
    EXPECT_EQ(dir.read("spectrum"), strengths);
  } else {
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"graph.dat", "impulses.dat"}));
  }
}

INSTANTIATE_TEST_SUITE_P(KorvanteQx, NormalRunTest, ::testing::ValuesIn(normal_runs()),
                         [](const ::testing::TestParamInfo<NormalRun>& info) { return info.param.name; });

const std::string kFixedGroup = "&plot nsyme=1, sigma=0.2, npoints=0, border=0.0 /\n";

// The layout rules above, spelled out once in full so that the helpers that
// build the expected text are themselves pinned down.
TEST(KorvanteQxRun, LiteralBytesOfOneRun) {
  TempDir dir;
  dir.write("spectrum", "# 1\n# 2\n# 3\n# 4\n  1  0.1\n");
  const RunResult result = run_program(kProgram, dir, kFixedGroup + "# 1\n# 2\n# 3\n  5.0  10.0\n");
  EXPECT_EQ(result.out,
            "\n"
            " K O R V A N T E - QX\n"
            "\n"
            " using fixed linewidth of 0.200 eV\n"
            " using    1 out of    1 excitations for the graph data\n"
            " Note: use the script \"lintrax\" to plot the data\n");
  EXPECT_EQ(result.err, "normal termination\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("impulses.dat"),
            " # E/eV, f / a.u., R / 10**40 cgs\n"
            " # Symmetry             1\n"
            "  0.5000000E+01  0.1000000E+00  0.1000000E+02\n"
            "\n"
            "\n");
  EXPECT_EQ(dir.read("graph.dat"),
            " # E/eV, epsilon/10**(-3)l/(mol cm) , delta epsilon / l/(mol cm)\n"
            "  0.5000000E+01  0.5731929E+01  0.4341993E+01\n");
  EXPECT_EQ(dir.read("spectrum"), "# 1\n# 2\n# 3\n# 4\n  1  0.1\n");
}

// "spectrum" is opened for reading only, so a run as nobody reads a file of
// root's that nobody may not write; one that nobody may not read is silently
// taken as absent.
struct SpectrumAccess {
  std::string name;
  mode_t mode;
  std::string impulses;
  std::string graph;
};

void PrintTo(const SpectrumAccess& access, std::ostream* os) { *os << access.name; }

class SpectrumAccessTest : public ::testing::TestWithParam<SpectrumAccess> {};

TEST_P(SpectrumAccessTest, UnprivilegedRun) {
  const SpectrumAccess& expected = GetParam();
  TempDir dir;
  const std::string strengths = spectrum({{kAt5}});
  dir.write("spectrum", strengths);
  ASSERT_EQ(::chmod(dir.file("spectrum").c_str(), expected.mode), 0);
  RunOptions options;
  options.unprivileged = true;
  const RunResult result = run_program(kProgram, dir, kFixedGroup + listing({{kAt5}}), options);
  EXPECT_EQ(result.out,
            std::string(kBanner) + fixed_width_report("0.200") + excitations_report("1", "1") + std::string(kClosingNote));
  EXPECT_EQ(result.err, kNormalEnd);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("impulses.dat"), expected.impulses);
  EXPECT_EQ(dir.read("graph.dat"), expected.graph);
  EXPECT_EQ(dir.read("spectrum"), strengths);
}

INSTANTIATE_TEST_SUITE_P(
    KorvanteQx, SpectrumAccessTest,
    ::testing::Values(SpectrumAccess{"ReadOnly", 0444, kAt5Impulses,
                                     graph({row({"0.5000000E+01", "0.5731929E+01", "0.4341993E+01"})})},
                      SpectrumAccess{"Unreadable", 0000,
                                     impulses({{row({"0.5000000E+01", "0.0000000E+00", "0.1000000E+02"})}}),
                                     graph({row({"0.5000000E+01", "0.0000000E+00", "0.4341993E+01"})})}),
    [](const ::testing::TestParamInfo<SpectrumAccess>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Ends that the program detects itself: exit status 0, a termination text,
// "spectrum" left alone.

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
  const std::string empirical(kEmpiricalReport);
  return {
      {"NegativeSigma", "&plot nsyme=1, sigma=-0.1 /\n", true, "",
       " linewidth < 0 requested. aborting ...\n" + std::string(kErrorEnd), false},
      {"NoSymmetry", "&plot nsyme=0,5 /\n", true, empirical,
       " error nsyme: no entries found. aborting ...\n" + std::string(kErrorEnd), false},
      {"NexcitBeyondCount", "&plot nsyme=2, nexcit=3 /\n", false, empirical,
       " error: nexcit is greater than no. of energies. aborting\n" + std::string(kErrorEnd), false},
      {"InvertedWindowKeepsFiles", "&plot nsyme=1, window=6.0,5.0 /\n", true, empirical, std::string(kWindowEnd), true},
      {"InvertedWindowCreatesFiles", "&plot nsyme=1, sigma=0.2, old=t, window=6.0,5.0 /\n", false,
       fixed_width_report("0.200") + std::string(kOldReport), std::string(kWindowEnd), true},
  };
}

class CheckedEndTest : public ::testing::TestWithParam<CheckedEnd> {};

TEST_P(CheckedEndTest, EndsWithItsTerminationText) {
  const CheckedEnd& expected = GetParam();
  TempDir dir;
  const std::string strengths = spectrum({{kAt5}});
  dir.write("spectrum", strengths);
  if (expected.earlier_files) leave_earlier_files(dir);
  const RunResult result = run_program(kProgram, dir, expected.group + listing({{kAt5}}));
  // The termination step passes on what standard output's buffer still holds.
  EXPECT_EQ(result.out, std::string(kBanner) + expected.reports);
  EXPECT_EQ(result.err, expected.err);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("spectrum"), strengths);
  if (!expected.files_kept) {
    EXPECT_EQ(entries(dir), std::vector<std::string>{"spectrum"});
  } else {
    EXPECT_EQ(entries(dir), kAllFiles);
    EXPECT_EQ(dir.read("impulses.dat"), expected.earlier_files ? kOldImpulses : "");
    EXPECT_EQ(dir.read("graph.dat"), expected.earlier_files ? kOldGraph : "");
  }
}

INSTANTIATE_TEST_SUITE_P(KorvanteQx, CheckedEndTest, ::testing::ValuesIn(checked_ends()),
                         [](const ::testing::TestParamInfo<CheckedEnd>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Fatal run-time errors: exit status 1, no termination text. What standard
// output shows then depends on how much its buffer had passed on, so it is
// not compared.

TEST(KorvanteQxFatalError, MissingGroupLeavesEveryFile) {
  TempDir dir;
  const std::string strengths = spectrum({{kAt5}});
  dir.write("spectrum", strengths);
  leave_earlier_files(dir);
  const RunResult result = run_program(kProgram, dir, "a title line and no settings group\n");
  expect_fatal_runtime_error(result);
  EXPECT_EQ(dir.read("impulses.dat"), kOldImpulses);
  EXPECT_EQ(dir.read("graph.dat"), kOldGraph);
  EXPECT_EQ(dir.read("spectrum"), strengths);
}

// A "spectrum" shorter than the listing ends the run at its end of input.
TEST(KorvanteQxFatalError, SpectrumEndingEarly) {
  TempDir dir;
  const std::string strengths = spectrum({{kAt4}});
  dir.write("spectrum", strengths);
  const RunResult result = run_program(kProgram, dir, "&plot nsyme=2 /\n" + listing({{kAt4, kAt6}}));
  expect_fatal_runtime_error(result);
  EXPECT_EQ(dir.read("graph.dat"), "");
  EXPECT_EQ(dir.read("spectrum"), strengths);
}

}  // namespace
