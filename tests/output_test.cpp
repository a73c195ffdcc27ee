// Output files against the real file system, and the ends of a run in child
// processes.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "child.h"
#include "ends.h"
#include "output.h"
#include "support.h"

namespace korvante {
namespace {

using testing::ChildResult;
using testing::run_in_child;
using testing::TempDir;

// Opens `name` in `dir` the way a run does; the test runs in the directory.
class InDirectory {
 public:
  // getcwd with a null buffer returns an allocated path, which the destructor frees. The change of
  // directory makes the relative file names land in the temporary directory.
  explicit InDirectory(const TempDir& dir) : old_(::getcwd(nullptr, 0)) { EXPECT_EQ(::chdir(dir.path().c_str()), 0); }
  ~InDirectory() {
    EXPECT_EQ(::chdir(old_), 0);
    std::free(old_);
  }

 private:
  char* old_;
};

// Each case runs once per emission mode.
class EmissionTest : public ::testing::TestWithParam<Emission> {};

TEST_P(EmissionTest, ExistingFileKeepsItsBytesUntilTheFirstLineAndHoldsOnlyThisRunsLines) {
  TempDir dir;
  dir.write("impulses.dat", "an earlier run's much longer contents\nand more\n");
  InDirectory here(dir);
  OutputFile file("impulses.dat", GetParam());
  // open, write_line and close return an empty result on success and a failure otherwise. Opening
  // leaves the old bytes in place.
  ASSERT_FALSE(file.open());
  EXPECT_EQ(dir.read("impulses.dat"), "an earlier run's much longer contents\nand more\n");
  ASSERT_FALSE(file.write_line(" first"));
  // Immediate: the line goes out and the file is cut after it. Buffered: the
  // file is cut first and the line is held.
  EXPECT_EQ(dir.read("impulses.dat"), GetParam() == Emission::Immediate ? " first\n" : "");
  ASSERT_FALSE(file.write_line(" second"));
  ASSERT_FALSE(file.close(Disposition::Keep));
  // After close both modes hold only this run's two lines, and the longer old tail is gone.
  EXPECT_EQ(dir.read("impulses.dat"), " first\n second\n");
}

// With umask 022 a created file gets 0666 & ~022 = 0644. The file exists with size 0 as soon as
// open returns, before any line is written.
TEST_P(EmissionTest, MissingFileIsCreatedEmptyWithModeFromTheUmask) {
  TempDir dir;
  InDirectory here(dir);
  const mode_t old_mask = ::umask(022);
  OutputFile file("graph.dat", GetParam());
  ASSERT_FALSE(file.open());
  ::umask(old_mask);
  struct stat st;
  ASSERT_EQ(::stat(dir.file("graph.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(st.st_size, 0);
  ASSERT_FALSE(file.close(Disposition::Keep));
  EXPECT_TRUE(dir.exists("graph.dat"));
}

// Delete removes the file even though this run wrote nothing to it. A second close returns no
// failure.
TEST_P(EmissionTest, DeleteRemovesEvenAnUnwrittenOldFileAndClosingTwiceDoesNothing) {
  TempDir dir;
  dir.write("graph.dat", "old\n");
  InDirectory here(dir);
  OutputFile file("graph.dat", GetParam());
  ASSERT_FALSE(file.open());
  ASSERT_FALSE(file.close(Disposition::Delete));
  EXPECT_FALSE(dir.exists("graph.dat"));
  EXPECT_FALSE(file.close(Disposition::Delete));
  EXPECT_FALSE(file.is_open());
}

TEST_P(EmissionTest, AFullDeviceFailsWithWriteError) {
  TempDir dir;
  // Writes to /dev/full fail because the device is full. The symlink lets the output file be
  // opened by its usual name.
  ASSERT_EQ(::symlink("/dev/full", dir.file("graph.dat").c_str()), 0);
  InDirectory here(dir);
  OutputFile file("graph.dat", GetParam());
  ASSERT_FALSE(file.open());
  // Buffered lines fail when they are passed on, at the latest at the close.
  auto failed = file.write_line("x");
  // In Immediate mode the write itself fails; in Buffered mode the close does.
  if (!failed) failed = file.close(Disposition::Keep);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, 38);
  EXPECT_EQ(failed->file, "graph.dat");
}

INSTANTIATE_TEST_SUITE_P(BothModes, EmissionTest, ::testing::Values(Emission::Immediate, Emission::Buffered));

// Permissions bite only for an unprivileged process.
ChildResult open_and_write_as_nobody(const TempDir& dir) {
  // The child runs unprivileged, and its exit status is the failure code, or 0 when the open and
  // the write both succeed.
  return run_in_child(
      dir,
      [] {
        OutputFile file("impulses.dat", Emission::Immediate);
        if (auto failed = file.open()) ::_exit(failed->code);
        if (auto failed = file.write_line("x")) ::_exit(failed->code);
        ::_exit(0);
      },
      /*unprivileged=*/true);
}

TEST(OutputFilePermissions, DirectoryWithoutWritePermissionRefusesTheOpen) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);  // owned by root: nobody may not create files
  // Creating a file in the directory is refused, so open fails with code 9.
  EXPECT_EQ(open_and_write_as_nobody(dir).status, 9);
}

TEST(OutputFilePermissions, ReadOnlyFileOpensAndFailsAtTheFirstWrite) {
  TempDir dir;
  dir.write("impulses.dat", "old\n");
  ::chmod(dir.file("impulses.dat").c_str(), 0444);
  // The open succeeds because nothing is cut before the first line. The first write then fails
  // with code 47, and the old contents survive.
  EXPECT_EQ(open_and_write_as_nobody(dir).status, 47);
  EXPECT_EQ(dir.read("impulses.dat"), "old\n");
}

TEST(OutputFilePermissions, ADirectoryOfThatNameIsAnOtherOpenFailure) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("impulses.dat").c_str(), 0755), 0);
  // A directory under the output name makes the open fail with code 30.
  EXPECT_EQ(open_and_write_as_nobody(dir).status, 30);
}

// The ends, each run in a child with both files open and one line written.
ChildResult end_run(const TempDir& dir, const Edition& edition, const std::function<void(korvante::Run&)>& end,
                    bool unprivileged = false) {
  // The ends can end the process, so each one runs in a child. The parent then checks its status,
  // streams and files.
  return run_in_child(
      dir,
      [&] {
        korvante::Run run(edition);
        check(run, run.impulses.open());
        check(run, run.graph.open());
        run.console.out(" a report");
        end(run);
      },
      unprivileged);
}

TEST(Ends, FatalErrorPathDeletesBothFilesAndSaysErrorTermination) {
  for (const Edition* edition : {&kKorvante3, &kKorvanteQx}) {
    TempDir dir;
    dir.write("impulses.dat", "old\n");
    dir.write("graph.dat", "old\n");
    const ChildResult r = end_run(dir, *edition, [](korvante::Run& run) { fatal_error_path(run, "error nsyme: no entries found. aborting ..."); });
    EXPECT_EQ(r.status, 0);
    // The report line reaches standard output before the end is taken.
    EXPECT_EQ(r.out, " a report\n");
    EXPECT_EQ(r.err, " error nsyme: no entries found. aborting ...\nerror termination\n");
    EXPECT_FALSE(dir.exists("impulses.dat"));
    EXPECT_FALSE(dir.exists("graph.dat"));
  }
}

// impulses.dat keeps its old contents because nothing was written to it. graph.dat exists but is
// empty because open created it.
TEST(Ends, WindowErrorLeavesTheFilesAsTheyWere) {
  for (const Edition* edition : {&kKorvante3, &kKorvanteQx}) {
    TempDir dir;
    dir.write("impulses.dat", "old impulses\n");
    const ChildResult r = end_run(dir, *edition, [](korvante::Run& run) { window_error_end(run); });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "window in error\n");
    EXPECT_EQ(dir.read("impulses.dat"), "old impulses\n");
    EXPECT_TRUE(dir.exists("graph.dat"));
    EXPECT_EQ(dir.read("graph.dat"), "");
  }
}

TEST(Ends, NormalEndKeepsTheFilesAndWritesTheClosingNote) {
  for (const Edition* edition : {&kKorvante3, &kKorvanteQx}) {
    TempDir dir;
    const ChildResult r = end_run(dir, *edition, [](korvante::Run& run) {
      check(run, run.impulses.write_line(" line"));
      normal_end(run);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, " a report\n Note: use the script \"lintrax\" to plot the data\n");
    EXPECT_EQ(r.err, "normal termination\n");
    EXPECT_EQ(dir.read("impulses.dat"), " line\n");
  }
}

// Korvante3 exits with the error's own number, 24, and QX exits with 1. Neither path prints a
// termination line.
TEST(Ends, FatalRuntimeErrorExitsWithItsNumberOrOneAndDeletesNothing) {
  const RunError eof{24, "end of input", Access::ListRead, 5, "standard input", 12};
  {
    TempDir dir;
    const ChildResult r = end_run(dir, kKorvante3, [&](korvante::Run& run) {
      check(run, run.impulses.write_line(" header"));
      fatal_runtime_error(run, eof);
    });
    EXPECT_EQ(r.status, 24);
    // Korvante3 passes its lines on at once, so the header survives in impulses.dat.
    EXPECT_EQ(r.out, " a report\n");  // every line went out at once
    EXPECT_EQ(dir.read("impulses.dat"), " header\n");
    EXPECT_EQ(r.err.find("termination"), std::string::npos);
  }
  {
    // Buffered streams lose what they hold.
    TempDir dir;
    dir.write("impulses.dat", "old\n");
    const ChildResult r = end_run(dir, kKorvanteQx, [&](korvante::Run& run) {
      check(run, run.impulses.write_line(" header"));
      fatal_runtime_error(run, eof);
    });
    // QX held the report and the header in buffers, so both are lost when the process exits.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("impulses.dat"), "");  // emptied by the first write, the line itself lost
    EXPECT_TRUE(dir.exists("graph.dat"));
  }
}

// The files are writable by nobody, but the root-owned directory keeps nobody from removing them.
// Korvante3 treats the failed removal as fatal with status 28, while QX goes on to its
// error-termination text.
TEST(Ends, AFileThatCannotBeRemovedIsFatalOnlyInKorvante3) {
  for (const Edition* edition : {&kKorvante3, &kKorvanteQx}) {
    TempDir dir;
    dir.write("impulses.dat", "");
    dir.write("graph.dat", "");
    ::chmod(dir.file("impulses.dat").c_str(), 0666);
    ::chmod(dir.file("graph.dat").c_str(), 0666);
    ::chmod(dir.path().c_str(), 0755);  // nobody may write the files but not remove them
    const ChildResult r =
        end_run(dir, *edition, [](korvante::Run& run) { fatal_error_path(run, "linewidth < 0 requested. aborting ..."); },
                /*unprivileged=*/true);
    if (edition == &kKorvante3) {
      EXPECT_EQ(r.status, 28);
      EXPECT_EQ(r.err.find("termination"), std::string::npos);
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, " linewidth < 0 requested. aborting ...\nerror termination\n");
    }
    EXPECT_TRUE(dir.exists("impulses.dat"));
  }
}

// Korvante3 reports the error in one line. QX adds a second line giving the kind of access and the
// line number.
TEST(Diagnostics, NameTheErrorItsNumberAndTheStream) {
  const RunError eof{24, "end of input", Access::ListRead, 5, "standard input", 12};
  const auto first = diagnostic_lines(kKorvante3, eof);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(first[0].find("24"), std::string::npos);
  EXPECT_NE(first[0].find("unit 5"), std::string::npos);
  EXPECT_NE(first[0].find("standard input"), std::string::npos);

  const RunError group{228, "end of file reached without finding group", Access::GroupRead, 5, "standard input", 3};
  const auto second = diagnostic_lines(kKorvanteQx, group);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_NE(second[0].find("228"), std::string::npos);
  EXPECT_NE(second[0].find("end of file reached without finding group"), std::string::npos);
  EXPECT_NE(second[0].find("unit 5"), std::string::npos);
  EXPECT_NE(second[1].find("formatted, sequential"), std::string::npos);
  EXPECT_NE(second[1].find("line 3"), std::string::npos);
}

// Printable ASCII, quotes included, is shown as is. Control bytes, 0x7F and non-ASCII bytes become
// \x with two upper-case hex digits. Words longer than 64 characters are cut to 64 and followed by
// "...", while exactly 64 are kept whole.
TEST(Diagnostics, InputWordsAsWritten) {
  const std::string long_word(100, 'x');
  const struct {
    std::string word, shown;
  } cases[] = {
      {"SIGMAA", "SIGMAA"},
      {"1.5x'\"!~", "1.5x'\"!~"},
      {"5.0\x1b[2J", "5.0\\x1B[2J"},
      {std::string("a\0b\x7f\xc3\xa9", 6), "a\\x00b\\x7F\\xC3\\xA9"},
      {long_word, std::string(64, 'x') + "..."},
      {std::string(64, 'y'), std::string(64, 'y')},
  };
  for (const auto& c : cases) EXPECT_EQ(as_written(c.word), c.shown) << c.word;
}

// An allocation failure gives a single line: the number, ALLOCATE and the message, with no unit or
// file name.
TEST(Diagnostics, KorvanteQxAllocationFailureLine) {
  const RunError nomem{0, "720 bytes requested; not enough memory", Access::Allocate, 0, "RESULTS", 0};
  EXPECT_EQ(diagnostic_lines(kKorvanteQx, nomem),
            std::vector<std::string>{"0: ALLOCATE: 720 bytes requested; not enough memory"});
}

}  // namespace
}  // namespace korvante
