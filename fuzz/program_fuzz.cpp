// A whole program on an arbitrary input, each input in a child process of its
// own: korvante3 takes the input as its standard input; korvante-qx takes the
// bytes before the first NUL as its standard input and those after it, when
// there is a NUL, as the file "spectrum".
//
// The child runs the program's main in a fresh working directory and hands
// its coverage counters back through shared memory when it ends (exit, _exit
// or a sanitizer's report), so the fuzzer sees what the program reached. The
// parent then checks that the run ended one of the ways the programs end.

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"

int program_main();

extern "C" {
[[noreturn]] void __real__exit(int status);
[[noreturn]] void __real_exit(int status);
void __real___sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);

// Large tables are turned away as the programs' "cannot be allocated" end
// instead of taking the machine's memory; leaks at exit are no concern of a
// process that ends there.
const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=512:detect_leaks=0"; }
}

namespace {

namespace fs = std::filesystem;
using korvante::fuzz::one_of;
using korvante::fuzz::require;

constexpr std::string_view kProgram = PROGRAM_NAME;
constexpr bool kTwoSources = kProgram == "korvante-qx";
constexpr unsigned kSecondsPerRun = 10;
// Output files larger than this fail their writes (a full disk, in effect),
// so that a grid of two billion points ends in seconds.
constexpr rlim_t kMaxFileBytes = 1 << 20;

struct Shared {
  int sanitizer_failed;
  std::uint8_t counters[1];
};

Shared* shared = nullptr;  // set before the first child starts
bool in_child = false;

// The inline 8-bit counters of SanitizerCoverage, as the fuzzer registers them.
std::uint8_t* counters_start = nullptr;
std::uint8_t* counters_stop = nullptr;

std::size_t counter_count() { return static_cast<std::size_t>(counters_stop - counters_start); }

void publish_coverage() {
  if (in_child) std::memcpy(shared->counters, counters_start, counter_count());
}

void on_sanitizer_report() {
  shared->sanitizer_failed = 1;
  publish_coverage();
}

// Where one run lives: a fresh directory, removed after the run.
struct Paths {
  fs::path base, work, input, errors;
};

Paths make_paths() {
  std::string pattern = (fs::temp_directory_path() / "korvante-fuzz-XXXXXX").string();
  require(::mkdtemp(pattern.data()) != nullptr, "a temporary directory can be made");
  const fs::path base = pattern;
  fs::create_directory(base / "work");
  return {base, base / "work", base / "stdin", base / "stderr"};
}

Shared& shared_region() {
  static Shared* region = [] {
    const std::size_t bytes = sizeof(Shared) + counter_count();
    void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    require(mapped != MAP_FAILED, "shared memory can be had");
    return static_cast<Shared*>(mapped);
  }();
  return *region;
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[noreturn]] void run_child(const Paths& p) {
  in_child = true;
  __sanitizer_set_death_callback(on_sanitizer_report);
  // The fuzzer's own handlers belong to the parent.
  for (int sig : {SIGALRM, SIGABRT, SIGILL, SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) std::signal(sig, SIG_DFL);
  std::signal(SIGXFSZ, SIG_IGN);
  const int in = ::open(p.input.c_str(), O_RDONLY);
  const int out = ::open("/dev/null", O_WRONLY);
  const int err = ::open(p.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0 || ::chdir(p.work.c_str()) != 0) __real__exit(126);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  const struct rlimit file_size{kMaxFileBytes, kMaxFileBytes};
  ::setrlimit(RLIMIT_FSIZE, &file_size);
  ::alarm(kSecondsPerRun);
  program_main();
  publish_coverage();
  __real__exit(125);  // main never returns: every end exits
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool is_termination_text(const std::string& line) {
  return line == "normal termination" || line == "error termination" || line == "window in error";
}

bool known_status(int status) {
  if (kTwoSources) return status == 1;
  return one_of(status, {9, 17, 18, 19, 24, 28, 30, 38, 41, 47, 59, 64, 179});
}

// The run ended one of the ways a run ends, and left only what it may leave;
// otherwise the promise it broke.
const char* broken_promise(int wstatus, const Paths& p, bool had_spectrum, std::string_view spectrum) {
  if (shared->sanitizer_failed) return "no sanitizer report";
  if (WIFSIGNALED(wstatus)) {
    return WTERMSIG(wstatus) == SIGALRM ? "the run ends within its time (no hang)" : "the run ends without a signal";
  }
  const int status = WEXITSTATUS(wstatus);
  const std::vector<std::string> errors = lines_of(read_file(p.errors));
  int terminations = 0;
  for (const auto& line : errors) terminations += is_termination_text(line);

  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(p.work)) left.insert(entry.path().filename().string());
  const bool impulses = left.erase("impulses.dat") > 0;
  const bool graph = left.erase("graph.dat") > 0;
  const bool spectrum_left = left.erase("spectrum") > 0;
  if (!left.empty()) return "no file but the outputs and \"spectrum\" is left in the directory";
  if (spectrum_left != had_spectrum) return "\"spectrum\" is never created or removed";
  if (had_spectrum && read_file(p.work / "spectrum") != spectrum) return "\"spectrum\" is never changed";

  if (status == 0) {
    if (terminations != 1 || !is_termination_text(errors.back())) {
      return "an end the program reaches itself writes one termination text, last on standard error";
    }
    if (errors.back() == "error termination") {
      if (impulses || graph) return "the fatal-error path deletes both output files";
    } else if (!impulses || !graph) {
      return "the normal and the window-error end keep both output files";
    }
    return nullptr;
  }
  if (!known_status(status)) return "a fatal run-time error exits with a status of its own";
  if (errors.empty() || terminations != 0) return "a fatal run-time error writes a diagnostic and no termination text";
  return nullptr;
}

}  // namespace

extern "C" void __wrap___sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop) {
  counters_start = start;
  counters_stop = stop;
  __real___sanitizer_cov_8bit_counters_init(start, stop);
}

extern "C" [[noreturn]] void __wrap__exit(int status) {
  publish_coverage();
  __real__exit(status);
}

// In the child, std::exit ends the process at once: the fuzzer's own exit
// handlers would take a program's normal end for a fault of the target.
extern "C" [[noreturn]] void __wrap_exit(int status) {
  if (!in_child) __real_exit(status);
  publish_coverage();
  __real__exit(status);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  shared = &shared_region();
  const Paths p = make_paths();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = kTwoSources ? input.find('\0') : std::string_view::npos;
  const bool has_spectrum = split != std::string_view::npos;
  const std::string_view spectrum = has_spectrum ? input.substr(split + 1) : std::string_view();

  write_file(p.input, input.substr(0, split));
  if (has_spectrum) write_file(p.work / "spectrum", spectrum);
  shared->sanitizer_failed = 0;

  const pid_t pid = ::fork();
  require(pid >= 0, "a child process can be started");
  if (pid == 0) run_child(p);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
  }
  std::memcpy(counters_start, shared->counters, counter_count());
  const char* broken = broken_promise(wstatus, p, has_spectrum, spectrum);
  if (broken != nullptr) std::fprintf(stderr, "the run's standard error:\n%s\n", read_file(p.errors).c_str());
  fs::remove_all(p.base);
  require(broken == nullptr, broken);
  return 0;
}
