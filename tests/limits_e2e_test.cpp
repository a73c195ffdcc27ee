// Sizes beyond what the programs can hold: each is turned away cleanly,
// before anything could be read or written out of bounds or loop forever.

#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace korvante {
namespace {

using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

// The program under test is compared against this value by banner and group, so any other program
// is treated as the QX edition.
const std::string kKorvante3 = KORVANTE3_BIN;
const std::string kKorvanteQx = KORVANTE_QX_BIN;

std::string banner(const std::string& program) {
  return program == kKorvante3 ? "\n K O R V A N T E\n\n" : "\n K O R V A N T E - QX\n\n";
}

// The settings group alone: the runs below end before any listing is read.
std::string group(const std::string& program, const std::string& items) {
  // Korvante3 takes the group in upper case after a leading space, and QX takes it in lower case
  // without one. The items go in verbatim and the group closes with " /" and a line feed.
  return (program == kKorvante3 ? " &PLOT " : "&plot ") + items + " /\n";
}

// One refused setting list, with the standard output and the message that the fatal-error path
// must give for it.
struct Refusal {
  const char* items;
  const char* report;   // standard output after the banner
  const char* message;  // the fatal-error path's message
};

class RefusedSettings : public ::testing::TestWithParam<std::tuple<std::string, Refusal>> {};

TEST_P(RefusedSettings, TakeTheFatalErrorPath) {
  const auto& [program, refusal] = GetParam();
  TempDir dir;
  // The old impulses.dat lets the test show that the fatal-error path removes a file left from
  // before the run, not only one it made.
  dir.write("impulses.dat", "old\n");
  const RunResult r = run_program(program, dir, group(program, refusal.items));
  // The fatal-error path still exits with status 0, so the failure shows only in the error stream.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, banner(program) + refusal.report);
  EXPECT_EQ(r.err, std::string(" ") + refusal.message + "\nerror termination\n");
  EXPECT_FALSE(dir.exists("impulses.dat"));
  EXPECT_FALSE(dir.exists("graph.dat"));
}

// 2147483647 is the largest 32-bit signed value. In the first case 2147483647 + 1 is one past it.
// In the second the sum 2147483647 + 2147483647 + 2 is 4294967296, which wraps to exactly 0 in 32
// bits and must still be refused.
const Refusal kRefusals[] = {
    {"NSYME=2147483647,1",
     " using empirical formula for linewidth\n",
     "error np: more than 2147483647 excitations. aborting ..."},
    {"NSYME=2147483647,2147483647,2",
     " using empirical formula for linewidth\n",
     "error np: more than 2147483647 excitations. aborting ..."},
    {"NSYME=3, NEXCIT=-1",
     " using empirical formula for linewidth\n",
     "error: nexcit is negative. aborting ..."},
};

// Combine pairs each program with each refusal: 2 × 3 = 6 cases.
INSTANTIATE_TEST_SUITE_P(BothPrograms, RefusedSettings,
                         ::testing::Combine(::testing::Values(kKorvante3, kKorvanteQx), ::testing::ValuesIn(kRefusals)));

// One excitation is reported as used before the grid size is checked, so this report comes ahead
// of the grid error.
const char* kExcitationsReport = " using empirical formula for linewidth\n using    1 out of    1 excitations for the graph data\n";

TEST(GridSize, Korvante3TurnsAwayAGridWhosePointCountDoesNotFit32Bits) {
  TempDir dir;
  const RunResult r = run_program(kKorvante3, dir, group(kKorvante3, "NSYME=1, NPOINTS=2147483647"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, banner(kKorvante3) + kExcitationsReport);
  EXPECT_EQ(r.err, " error npoints: too many grid points. aborting ...\nerror termination\n");
  EXPECT_FALSE(dir.exists("graph.dat"));
}

TEST(GridSize, KorvanteQxWritesTheHeaderAndNoGridLine) {
  TempDir dir;
  // QX reads these lines after the group before it writes graph.dat. With this point count it
  // writes only the header line.
  const std::string input = group(kKorvanteQx, "nsyme=1, npoints=2147483647") + "\n\n\n 5.0 10.0\n";
  const RunResult r = run_program(kKorvanteQx, dir, input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "normal termination\n");
  EXPECT_EQ(dir.read("graph.dat"), " # E/eV, epsilon/10**(-3)l/(mol cm) , delta epsilon / l/(mol cm)\n");
}

// At 72 bytes a row, 59652324 rows take 4294967328 bytes, past 2^32 = 4294967296. Korvante3 stops
// with status 179, and the counts print as asterisks.
TEST(TableSize, Korvante3RefusesATableBeyond32BitsWith179) {
  TempDir dir;
  const RunResult r = run_program(kKorvante3, dir, group(kKorvante3, "NSYME=59652324"));
  EXPECT_EQ(r.status, 179);
  EXPECT_EQ(r.out, banner(kKorvante3) +
                       " using empirical formula for linewidth\n using **** out of **** excitations for the graph data\n");
  EXPECT_NE(r.err.find("179"), std::string::npos);
  EXPECT_EQ(r.err.find("termination"), std::string::npos);
  // impulses.dat is made empty and left in place: this end bypasses the fatal-error path that
  // removes the files.
  EXPECT_TRUE(dir.exists("impulses.dat"));
  EXPECT_EQ(dir.read("impulses.dat"), "");
}

#ifndef KORVANTE_SANITIZE  // a sanitizer's shadow memory needs more address space than the limit
// 59652323 rows of 72 bytes, 4294967256 bytes, under a limit of 1 GB.
const RunOptions kSmallMemory{.memory_limit = "1000000000"};

// 59652323 rows take 4294967256 bytes, just under 2^32, so the size passes the check but the
// allocation fails under the 1 GB limit, giving status 41.
TEST(TableSize, Korvante3ReportsATableThatCannotBeHadWith41) {
  TempDir dir;
  const RunResult r = run_program(kKorvante3, dir, group(kKorvante3, "NSYME=59652323"), kSmallMemory);
  EXPECT_EQ(r.status, 41);
  EXPECT_NE(r.err.find("41"), std::string::npos);
  EXPECT_EQ(r.err.find("termination"), std::string::npos);
  EXPECT_EQ(dir.read("impulses.dat"), "");
}

// QX has no size check before allocating. Both counts reach the allocator, and the message gives
// the exact byte count, 72 times the rows.
TEST(TableSize, KorvanteQxReportsTheBytesItCouldNotHave) {
  for (const char* rows : {"59652323", "59652324"}) {
    TempDir dir;
    const RunResult r = run_program(kKorvanteQx, dir, group(kKorvanteQx, std::string("nsyme=") + rows), kSmallMemory);
    EXPECT_EQ(r.status, 1);
    const std::string bytes = rows == std::string("59652323") ? "4294967256" : "4294967328";
    EXPECT_EQ(r.err, "0: ALLOCATE: " + bytes + " bytes requested; not enough memory\n");
    EXPECT_EQ(dir.read("impulses.dat"), "");
  }
}
#endif

TEST(Emission, KorvanteQxPassesOnRedirectedStandardOutputOnlyAtTheTerminationStep) {
  TempDir dir;
  const std::string input = group(kKorvanteQx, "nsyme=1, npoints=-1") + "\n\n\n 5.0 10.0\n";
  RunOptions merged;
  // Both streams go to one pipe, so their order in r.out shows when each one is passed on.
  merged.merge_streams = true;
  const RunResult r = run_program(kKorvanteQx, dir, input, merged);
  EXPECT_EQ(r.status, 0);
  // Standard error goes out at once; the block of standard output follows the
  // termination text.
  EXPECT_EQ(r.out, "normal termination\n" + banner(kKorvanteQx) + kExcitationsReport +
                       " Note: use the script \"lintrax\" to plot the data\n");
}

}  // namespace
}  // namespace korvante
