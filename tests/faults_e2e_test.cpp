// Faults of the file system, of the console and of the input, run through
// both programs: every run must end one of the ways a run ends (a normal
// end, the fatal-error path, the window-error end or a fatal run-time error
// with its diagnostic and status), never by a signal, and leave nothing but
// its own files behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support.h"

namespace korvante {
namespace {

namespace fs = std::filesystem;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;
using testing::run_program;

const std::string kKorvante3 = KORVANTE3_BIN;
const std::string kKorvanteQx = KORVANTE_QX_BIN;
RunOptions unprivileged() {
  RunOptions options;
  options.unprivileged = true;
  return options;
}
const RunOptions kUnprivileged = unprivileged();

constexpr std::string_view kBanner3 = "\n K O R V A N T E\n\n";

std::string lines(int count, std::string_view text) {
  std::string out;
  for (int i = 0; i < count; ++i) out.append(text).push_back('\n');
  return out;
}

// Small valid inputs of two symmetries (2 and 1 excitations). No number has
// a sign or an exponent, and the last line each reader needs is not empty,
// so that every cut before the end of that line is an early end of input and
// nothing else.
const std::string kGroup3 = " &PLOT NSYME=2,1, NPOINTS=4 /\n";
const std::string kInput3 = kGroup3 +                                                      //
                            lines(7, "h") + " 1 0.25 5.5 0.125 0.5\n 2 0.25 6.25 0.5 0.5\n" +  //
                            lines(7, "h") + " 1 12.5 0.5 0.5 0.5\n 2 3.75 0.5 0.5 0.5\n" +     //
                            lines(2, "t") +                                                 //
                            lines(7, "h") + " 1 0.25 7.5 0.25 0.5\n" +                      //
                            lines(7, "h") + " 1 8.5 0.5 0.5 0.5\n" +                        //
                            lines(2, "t");
const std::string kGroupQx = "&plot nsyme=2,1, npoints=4 /\n";
const std::string kInputQx = kGroupQx + lines(3, "l") + " 5.5 12.5\n 6.25 3.75\n" + lines(2, "l") + " 7.5 7\n";
const std::string kSpectrum = lines(4, "s") + " 1 0.125\n 2 0.5\n" + lines(4, "s") + " 1 2\n";

bool is_termination_text(std::string_view line) {
  return line == "normal termination" || line == "error termination" || line == "window in error";
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string::npos ? text.size() : feed;
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

int termination_count(const std::string& err) {
  const auto all = split_lines(err);
  return static_cast<int>(std::count_if(all.begin(), all.end(), [](const auto& l) { return is_termination_text(l); }));
}

// A fatal run-time error: the diagnostic with its number, no termination text.
void expect_fatal(const RunResult& r, int status, std::string_view code) {
  EXPECT_EQ(r.status, status) << r.err;
  EXPECT_NE(r.err.find(code), std::string::npos) << r.err;
  EXPECT_EQ(termination_count(r.err), 0) << r.err;
}

std::set<std::string> entries(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
  return names;
}

// The ways a run ends, checked on what it left: one termination text last on
// standard error at status 0 (both files gone after "error termination",
// both there otherwise), or a diagnostic and a status of a fatal run-time
// error; never a signal; no file but the program's own.
void expect_one_of_the_ends(const std::string& program, const TempDir& dir, const RunResult& r, bool had_spectrum) {
  ASSERT_LT(r.status, 128) << "ended by signal " << r.status - 128 << "\n" << r.err;
  std::set<std::string> left = entries(dir);
  const bool impulses = left.erase("impulses.dat") > 0;
  const bool graph = left.erase("graph.dat") > 0;
  EXPECT_EQ(left.erase("spectrum") > 0, had_spectrum);
  EXPECT_TRUE(left.empty()) << *left.begin();
  const auto err = split_lines(r.err);
  if (r.status == 0) {
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(termination_count(r.err), 1) << r.err;
    EXPECT_TRUE(is_termination_text(err.back())) << r.err;
    const bool deleted = err.back() == "error termination";
    EXPECT_EQ(impulses, !deleted);
    EXPECT_EQ(graph, !deleted);
    return;
  }
  const std::set<int> statuses = program == kKorvante3 ? std::set<int>{9, 17, 18, 19, 24, 28, 30, 38, 41, 47, 59, 64, 179}
                                                       : std::set<int>{1};
  EXPECT_TRUE(statuses.count(r.status)) << r.status << "\n" << r.err;
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(termination_count(r.err), 0) << r.err;
}

// ---------------------------------------------------------------------------
// Output files that cannot be opened, written or removed.

TEST(OpenFailure, NoPermissionToCreateFilesInTheDirectory) {
  for (const std::string& program : {kKorvante3, kKorvanteQx}) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0555);
    const RunResult r = run_program(program, dir, program == kKorvante3 ? kInput3 : kInputQx, kUnprivileged);
    if (program == kKorvante3) {
      expect_fatal(r, 9, "9");
      EXPECT_EQ(r.out, kBanner3);
      EXPECT_NE(r.err.find("impulses.dat"), std::string::npos) << r.err;
    } else {
      expect_fatal(r, 1, "impulses.dat");
      EXPECT_EQ(r.out, "");  // the buffered banner is lost
    }
    EXPECT_TRUE(entries(dir).empty());
  }
}

TEST(OpenFailure, SecondFileRefusedAfterTheFirstOpened) {
  // "impulses.dat" exists and may be written; "graph.dat" may not be created.
  for (const std::string& program : {kKorvante3, kKorvanteQx}) {
    TempDir dir;
    dir.write("impulses.dat", "earlier run\n");
    ::chmod(dir.file("impulses.dat").c_str(), 0666);
    ::chmod(dir.path().c_str(), 0555);
    const RunResult r = run_program(program, dir, program == kKorvante3 ? kInput3 : kInputQx, kUnprivileged);
    expect_fatal(r, program == kKorvante3 ? 9 : 1, "graph.dat");
    EXPECT_EQ(dir.read("impulses.dat"), "earlier run\n");
    EXPECT_FALSE(dir.exists("graph.dat"));
  }
}

TEST(OpenFailure, ADirectoryOfTheFilesName) {
  for (const char* name : {"impulses.dat", "graph.dat"}) {
    for (const std::string& program : {kKorvante3, kKorvanteQx}) {
      TempDir dir;
      fs::create_directory(dir.file(name));
      const RunResult r = run_program(program, dir, program == kKorvante3 ? kInput3 : kInputQx);
      expect_fatal(r, program == kKorvante3 ? 30 : 1, name);
      EXPECT_TRUE(fs::is_directory(dir.file(name)));
      if (name == std::string("graph.dat")) {
        EXPECT_EQ(dir.read("impulses.dat"), "");
      } else {
        EXPECT_FALSE(dir.exists("graph.dat"));  // not opened after the first failed
      }
    }
  }
}

TEST(WriteFailure, ReadOnlyOutputFileFailsAtItsFirstLineAndKeepsItsBytes) {
  for (const char* name : {"impulses.dat", "graph.dat"}) {
    for (const std::string& program : {kKorvante3, kKorvanteQx}) {
      TempDir dir;
      dir.write(name, "earlier run\n");
      ::chmod(dir.file(name).c_str(), 0444);
      const RunResult r = run_program(program, dir, program == kKorvante3 ? kInput3 : kInputQx, kUnprivileged);
      expect_fatal(r, program == kKorvante3 ? 47 : 1, name);
      EXPECT_EQ(dir.read(name), "earlier run\n");
      // korvante3 has written the whole stick spectrum before the first line of "graph.dat".
      if (program == kKorvante3 && name == std::string("graph.dat")) {
        EXPECT_EQ(split_lines(dir.read("impulses.dat")).size(), 10u);
      }
    }
  }
}

TEST(WriteFailure, FullDiskThroughALinkToDevFull) {
  for (const char* name : {"impulses.dat", "graph.dat"}) {
    for (const std::string& program : {kKorvante3, kKorvanteQx}) {
      TempDir dir;
      fs::create_symlink("/dev/full", dir.file(name));
      const RunResult r = run_program(program, dir, program == kKorvante3 ? kInput3 : kInputQx);
      expect_fatal(r, program == kKorvante3 ? 38 : 1, name);
      EXPECT_TRUE(fs::is_symlink(dir.file(name)));
      if (program == kKorvante3 && name == std::string("graph.dat")) {
        EXPECT_EQ(split_lines(dir.read("impulses.dat")).size(), 10u);
      }
    }
  }
}

// A batch queue's file-size limit: the write past it fails as on a full disk,
// where the default action of SIGXFSZ would kill the run without a word.
TEST(WriteFailure, FileSizeLimitEndsTheRunAsAFullDisk) {
  for (const std::string& program : {kKorvante3, kKorvanteQx}) {
    SCOPED_TRACE(program);
    const bool first = program == kKorvante3;
    const std::string input = first ? " &PLOT NSYME=2,1, NPOINTS=200 /\n" + kInput3.substr(kGroup3.size())
                                    : "&plot nsyme=2,1, npoints=200 /\n" + kInputQx.substr(kGroupQx.size());
    TempDir unlimited;
    ASSERT_EQ(run_program(program, unlimited, input).status, 0);
    const std::string graph = unlimited.read("graph.dat");
    // The limit falls at the end of a line of "graph.dat", well before its end.
    std::size_t limit = 0;
    for (int line = 0; line < 20; ++line) limit = graph.find('\n', limit) + 1;
    ASSERT_LT(limit + 1000, graph.size());

    TempDir dir;
    RunOptions options;
    options.file_size_limit = static_cast<long>(limit);
    const RunResult r = run_program(program, dir, input, options);
    EXPECT_EQ(r.status, first ? 38 : 1);
    EXPECT_EQ(r.err, first ? "korvante3: run-time error (38): cannot write the file, file graph.dat\n"
                           : "korvante-qx: error 38 (write): cannot write the file, file graph.dat\n");
    EXPECT_EQ(dir.read("graph.dat"), graph.substr(0, limit));
    if (first) {
      EXPECT_EQ(dir.read("impulses.dat"), unlimited.read("impulses.dat"));
    }
  }
}

TEST(DeleteFailure, FilesThatCannotBeRemovedOnTheFatalErrorPath) {
  const std::string group3 = " &PLOT NSYME=0 /\n";
  const std::string group_qx = "&plot nsyme=0 /\n";
  for (const std::string& program : {kKorvante3, kKorvanteQx}) {
    TempDir dir;
    for (const char* name : {"impulses.dat", "graph.dat"}) {
      dir.write(name, "earlier run\n");
      ::chmod(dir.file(name).c_str(), 0666);
    }
    ::chmod(dir.path().c_str(), 0555);  // the files may be written but not removed
    const RunResult r = run_program(program, dir, program == kKorvante3 ? group3 : group_qx, kUnprivileged);
    const std::string message = " error nsyme: no entries found. aborting ...\n";
    if (program == kKorvante3) {
      expect_fatal(r, 28, "28");
      EXPECT_EQ(r.err.substr(0, message.size()), message);
      EXPECT_NE(r.err.find("impulses.dat"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, message + "error termination\n");
    }
    EXPECT_EQ(dir.read("impulses.dat"), "earlier run\n");
    EXPECT_EQ(dir.read("graph.dat"), "earlier run\n");
  }
}

// ---------------------------------------------------------------------------
// Standard output that cannot be written.

enum class Stdout { Closed, BrokenPipe };

// Runs `binary` in `dir` with standard output closed, or leading into a pipe
// whose reading end is closed; standard error is captured.
RunResult run_without_stdout(const std::string& binary, const TempDir& dir, const std::string& input, Stdout how) {
  TempDir scratch;
  scratch.write("stdin", input);
  const std::string err_path = scratch.file("stderr");
  int pipe_ends[2] = {-1, -1};
  if (how == Stdout::BrokenPipe && ::pipe(pipe_ends) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(scratch.file("stdin").c_str(), O_RDONLY);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || err < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(err, 2);
    ::close(in);
    ::close(err);
    if (how == Stdout::Closed) {
      ::close(1);
    } else {
      ::close(pipe_ends[0]);
      ::dup2(pipe_ends[1], 1);
      ::close(pipe_ends[1]);
    }
    ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (how == Stdout::BrokenPipe) {
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
  }
  RunResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.err = scratch.read("stderr");
  return result;
}

TEST(ConsoleFailure, ClosedOrBrokenStandardOutputLeavesTheFilesComplete) {
  for (const std::string& program : {kKorvante3, kKorvanteQx}) {
    const std::string& input = program == kKorvante3 ? kInput3 : kInputQx;
    TempDir reference_dir;
    const RunResult reference = run_program(program, reference_dir, input);
    ASSERT_EQ(reference.err, "normal termination\n");
    for (Stdout how : {Stdout::Closed, Stdout::BrokenPipe}) {
      TempDir dir;
      const RunResult r = run_without_stdout(program, dir, input, how);
      EXPECT_EQ(r.status, 0) << program << " " << static_cast<int>(how);
      EXPECT_EQ(r.err, "normal termination\n");
      EXPECT_EQ(dir.read("impulses.dat"), reference_dir.read("impulses.dat"));
      EXPECT_EQ(dir.read("graph.dat"), reference_dir.read("graph.dat"));
      EXPECT_EQ(entries(dir), (std::set<std::string>{"impulses.dat", "graph.dat"}));
    }
  }
}

// ---------------------------------------------------------------------------
// Odd inputs.

TEST(OddInput, SpectrumThatIsADirectoryCountsAsAbsent) {
  TempDir without;
  const RunResult plain = run_program(kKorvanteQx, without, kInputQx);
  TempDir dir;
  fs::create_directory(dir.file("spectrum"));
  const RunResult r = run_program(kKorvanteQx, dir, kInputQx);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, plain.out);
  EXPECT_EQ(r.err, "normal termination\n");
  EXPECT_EQ(dir.read("impulses.dat"), without.read("impulses.dat"));
  EXPECT_EQ(dir.read("graph.dat"), without.read("graph.dat"));
  EXPECT_TRUE(fs::is_directory(dir.file("spectrum")));
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(OddInput, WindowsLineEndsReadLikeLineFeeds) {
  struct Case {
    std::string program, input, spectrum;
  };
  for (const Case& c : {Case{kKorvante3, kInput3, ""}, Case{kKorvanteQx, kInputQx, kSpectrum}}) {
    TempDir unix_dir, windows_dir;
    if (!c.spectrum.empty()) {
      unix_dir.write("spectrum", c.spectrum);
      windows_dir.write("spectrum", with_crlf(c.spectrum));
    }
    const RunResult plain = run_program(c.program, unix_dir, c.input);
    const RunResult windows = run_program(c.program, windows_dir, with_crlf(c.input));
    EXPECT_EQ(windows.status, 0);
    EXPECT_EQ(windows.err, "normal termination\n");
    EXPECT_EQ(windows.out, plain.out);
    EXPECT_EQ(windows_dir.read("impulses.dat"), unix_dir.read("impulses.dat"));
    EXPECT_EQ(windows_dir.read("graph.dat"), unix_dir.read("graph.dat"));
  }
}

TEST(OddInput, Korvante3TakesACarriageReturnInsideTheGroupForASyntaxError) {
  TempDir dir;
  const RunResult r = run_program(kKorvante3, dir, with_crlf(" &PLOT NSYME=1,\n NPOINTS=4 /\n"));
  expect_fatal(r, 17, "17");
  EXPECT_EQ(dir.read("impulses.dat"), "");
}

// A unit a million characters long, through the whole program.
TEST(OddInput, MillionCharacterUnitsInTheGroup) {
  struct Case {
    std::string items;
    int status3;
    const char* code_qx;
  };
  const std::string letters(1'000'000, 'A');
  const std::string digits(1'000'000, '1');
  const Case cases[] = {
      {letters + "=1", 19, "239"},
      {"NPOINTS=" + digits, 17, "231"},
      {"SIGMA='" + letters + "'", 64, "231"},
  };
  for (const Case& c : cases) {
    TempDir dir3, dir_qx;
    const RunResult r3 = run_program(kKorvante3, dir3, " &PLOT " + c.items + " /\n");
    expect_fatal(r3, c.status3, std::to_string(c.status3));
    EXPECT_EQ(dir3.read("impulses.dat"), "");
    const RunResult qx = run_program(kKorvanteQx, dir_qx, "&plot " + c.items + " /\n");
    expect_fatal(qx, 1, c.code_qx);
    EXPECT_EQ(dir_qx.read("impulses.dat"), "");
  }
  // A million blanks inside a group that is then read to its end.
  TempDir dir;
  const std::string input = " &PLOT NSYME=2,1," + std::string(1'000'000, ' ') + "NPOINTS=4 /\n" +
                            kInput3.substr(kGroup3.size());
  TempDir reference;
  const RunResult r = run_program(kKorvante3, dir, input);
  EXPECT_EQ(r.err, "normal termination\n");
  run_program(kKorvante3, reference, kInput3);
  EXPECT_EQ(dir.read("graph.dat"), reference.read("graph.dat"));
}

// A heading line of 200 MB in place of the first skipped line of standard
// input or of "spectrum": a skip holds no more of it than a buffer of fixed
// size, so under an address-space limit far below the line's length the run
// ends as it does with a short heading, and so does an input that ends inside
// such a line (an early end of input, with the same diagnostic and line).
TEST(OddInput, LongSkippedLinesCostBoundedMemory) {
  RunOptions small_memory;
#ifndef KORVANTE_SANITIZE  // a sanitizer's shadow memory needs more address space than the limit
  small_memory.memory_limit = "64000000";
#endif
  const std::string long_heading(200'000'000, 'x');
  struct Case {
    const char* name;
    std::string program, group, input, spectrum;  // headings as "H"
    int status;
    std::string diagnostic;  // in standard error
  };
  const auto after_first_line = [](const std::string& text) { return text.substr(text.find('\n') + 1); };
  const std::string listing3 = kInput3.substr(kGroup3.size());
  const std::string listing_qx = kInputQx.substr(kGroupQx.size());
  const Case cases[] = {
      {"korvante3", kKorvante3, kGroup3, "H\n" + after_first_line(listing3), "", 0, "normal termination"},
      {"korvante-qx, standard input", kKorvanteQx, kGroupQx, "H\n" + after_first_line(listing_qx), kSpectrum, 0,
       "normal termination"},
      {"korvante-qx, spectrum", kKorvanteQx, kGroupQx, listing_qx, "H\n" + after_first_line(kSpectrum), 0,
       "normal termination"},
      {"korvante3, input ends inside", kKorvante3, kGroup3, "h\nH", "", 24,
       "error (24): end of input during read, unit 5, file standard input, line 3"},
      {"korvante-qx, input ends inside", kKorvanteQx, kGroupQx, "H", kSpectrum, 1,
       "error 217 (formatted read, unit 5): attempt to read past end of file\n file standard input, formatted, "
       "sequential access, line 2"},
      {"korvante-qx, spectrum ends inside", kKorvanteQx, kGroupQx, listing_qx, "s\nH", 1,
       "error 217 (formatted read, unit 10): attempt to read past end of file\n file spectrum, formatted, "
       "sequential access, line 2"},
  };
  const auto with_heading = [](const std::string& text, const std::string& heading) {
    const std::size_t at = text.find('H');
    return at == std::string::npos ? text : text.substr(0, at) + heading + text.substr(at + 1);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir short_dir, long_dir;
    if (!c.spectrum.empty()) {
      short_dir.write("spectrum", with_heading(c.spectrum, "h"));
      long_dir.write("spectrum", with_heading(c.spectrum, long_heading));
    }
    const RunResult short_run = run_program(c.program, short_dir, c.group + with_heading(c.input, "h"));
    const RunResult long_run =
        run_program(c.program, long_dir, c.group + with_heading(c.input, long_heading), small_memory);
    EXPECT_EQ(long_run.status, c.status) << long_run.err;
    EXPECT_NE(long_run.err.find(c.diagnostic), std::string::npos) << long_run.err;
    EXPECT_EQ(long_run.status, short_run.status);
    EXPECT_EQ(long_run.out, short_run.out);
    EXPECT_EQ(long_run.err, short_run.err);
    EXPECT_EQ(long_dir.read("impulses.dat"), short_dir.read("impulses.dat"));
    EXPECT_EQ(long_dir.read("graph.dat"), short_dir.read("graph.dat"));
  }
}

// ---------------------------------------------------------------------------
// Input cut at every byte offset.

bool is_prefix(const std::string& part, const std::string& whole) { return whole.compare(0, part.size(), part) == 0; }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A cut that leaves an item's name incomplete leaves a name the group does
// not hold: it is looked up when the end of input ends it.
bool cuts_an_item_name(const std::string& group, std::size_t cut) {
  const std::size_t items = group.find(' ', group.find_first_of("&$")) + 1;
  return cut > items && cut < group.size() && is_letter(group[cut - 1]) && is_letter(group[cut]);
}

TEST(CutInput, Korvante3EndsEarlyAtEveryCutAndNormallyOnceTheLastNeededLineIsThere) {
  TempDir full_dir;
  ASSERT_EQ(run_program(kKorvante3, full_dir, kInput3).err, "normal termination\n");
  const std::string full_impulses = full_dir.read("impulses.dat");
  const std::string header = full_impulses.substr(0, full_impulses.find('\n') + 1);
  const std::size_t needed = kInput3.size() - 1;  // the last line counts without its line feed
  for (std::size_t cut = 0; cut <= kInput3.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    TempDir dir;
    const RunResult r = run_program(kKorvante3, dir, kInput3.substr(0, cut));
    expect_one_of_the_ends(kKorvante3, dir, r, false);
    if (cut >= needed) {
      EXPECT_EQ(r.err, "normal termination\n");
      EXPECT_EQ(dir.read("impulses.dat"), full_impulses);
      continue;
    }
    if (cuts_an_item_name(kGroup3, cut)) {
      expect_fatal(r, 19, "19");
    } else {
      expect_fatal(r, 24, "24");
    }
    EXPECT_EQ(dir.read("graph.dat"), "");
    const std::string impulses = dir.read("impulses.dat");
    EXPECT_TRUE(is_prefix(impulses, full_impulses));
    // Only whole symmetry blocks: nothing, the header, or a block's closing lines last.
    EXPECT_TRUE(impulses.size() <= full_impulses.size() &&
                (impulses.empty() || impulses == header || impulses.ends_with(" \n \n")))
        << impulses;
    if (cut < kGroup3.size() - 1) {  // the group not yet ended
      EXPECT_EQ(impulses, "");
    }
  }
}

TEST(CutInput, KorvanteQxEndsEarlyAtEveryCutOfStandardInputOrSpectrum) {
  TempDir full_dir;
  full_dir.write("spectrum", kSpectrum);
  ASSERT_EQ(run_program(kKorvanteQx, full_dir, kInputQx).err, "normal termination\n");
  const std::string full_impulses = full_dir.read("impulses.dat");
  const std::size_t group_found = std::string_view("&plot ").size();  // the name and the blank after it
  const std::size_t group_ended = kGroupQx.size() - 1;                // up to and with the "/"

  for (std::size_t cut = 0; cut <= kInputQx.size(); ++cut) {
    SCOPED_TRACE("standard input cut at " + std::to_string(cut));
    TempDir dir;
    dir.write("spectrum", kSpectrum);
    const RunResult r = run_program(kKorvanteQx, dir, kInputQx.substr(0, cut));
    expect_one_of_the_ends(kKorvanteQx, dir, r, true);
    EXPECT_EQ(dir.read("spectrum"), kSpectrum);
    if (cut >= kInputQx.size() - 1) {
      EXPECT_EQ(r.err, "normal termination\n");
      EXPECT_EQ(dir.read("impulses.dat"), full_impulses);
      continue;
    }
    const char* code = cut < group_found            ? "228"
                       : cuts_an_item_name(kGroupQx, cut) ? "239"
                       : cut < group_ended                ? "229"
                                                          : "217";
    expect_fatal(r, 1, code);
    EXPECT_NE(r.err.find("unit 5"), std::string::npos) << r.err;
    EXPECT_TRUE(is_prefix(dir.read("impulses.dat"), full_impulses));
    EXPECT_EQ(dir.read("graph.dat"), "");
  }
  for (std::size_t cut = 0; cut <= kSpectrum.size(); ++cut) {
    SCOPED_TRACE("spectrum cut at " + std::to_string(cut));
    TempDir dir;
    dir.write("spectrum", kSpectrum.substr(0, cut));
    const RunResult r = run_program(kKorvanteQx, dir, kInputQx);
    expect_one_of_the_ends(kKorvanteQx, dir, r, true);
    EXPECT_EQ(dir.read("spectrum"), kSpectrum.substr(0, cut));
    if (cut >= kSpectrum.size() - 1) {
      EXPECT_EQ(r.err, "normal termination\n");
      EXPECT_EQ(dir.read("impulses.dat"), full_impulses);
      continue;
    }
    expect_fatal(r, 1, "217");
    EXPECT_NE(r.err.find("unit 10"), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("graph.dat"), "");
  }
}

// ---------------------------------------------------------------------------
// The inputs the whole-program fuzzers keep: their seeds and every input that
// once broke a run. korvante-qx takes the bytes after the first NUL as "spectrum".

std::vector<fs::path> kept_inputs(const std::string& target) {
  const fs::path fuzz = fs::path(__FILE__).parent_path().parent_path() / "fuzz";
  std::vector<fs::path> files;
  for (const char* kind : {"corpus", "regressions"}) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(fuzz / kind / target, ignored)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(KeptFuzzInputs, EachEndsOneOfTheWaysARunEnds) {
  struct Target {
    std::string program, name;
  };
  int replayed = 0;
  for (const Target& t : {Target{kKorvante3, "program_korvante3"}, Target{kKorvanteQx, "program_korvante_qx"}}) {
    for (const fs::path& file : kept_inputs(t.name)) {
      SCOPED_TRACE(file.string());
      std::string input = read_bytes(file);
      const std::size_t split = t.program == kKorvanteQx ? input.find('\0') : std::string::npos;
      TempDir dir;
      if (split != std::string::npos) {
        dir.write("spectrum", input.substr(split + 1));
        input.resize(split);
      }
      expect_one_of_the_ends(t.program, dir, run_program(t.program, dir, input), split != std::string::npos);
      ++replayed;
    }
  }
  if (replayed == 0) GTEST_SKIP() << "no fuzz inputs found beside the sources";
}

}  // namespace
}  // namespace korvante
