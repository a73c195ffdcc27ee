#include "ends.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "records.h"

namespace korvante {

namespace {

const char* access_words(Access access) {
  switch (access) {
    case Access::GroupRead: return "settings group read";
    case Access::ListRead: return "free-format read";
    case Access::FormattedRead: return "formatted read";
    case Access::Open: return "open";
    case Access::Write: return "write";
    case Access::Delete: return "delete";
    case Access::Allocate: return "allocate";
  }
  return "";
}

bool is_read(Access access) {
  return access == Access::GroupRead || access == Access::ListRead || access == Access::FormattedRead;
}

// The termination step: the text, every file still open closed and kept,
// what buffers hold passed on, exit status 0.
[[noreturn]] void terminate_with(Run& run, std::string_view text) {
  run.console.err(text);
  check(run, run.impulses.close(Disposition::Keep));
  check(run, run.graph.close(Disposition::Keep));
  if (run.spectrum_fd >= 0) ::close(run.spectrum_fd);
  run.console.flush();
  std::exit(0);
}

// A closed standard stream would hand its descriptor to the first output
// file opened, and console lines would land in that file: each closed one is
// held open on /dev/null instead (open takes the lowest free descriptor).
void hold_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
}

}  // namespace

Run::Run(const Edition& e)
    : edition(e), console(e.emission), impulses("impulses.dat", e.emission), graph("graph.dat", e.emission) {
  // A closed pipe on standard output must not kill the run: the files are its product.
  std::signal(SIGPIPE, SIG_IGN);
  // Past a file-size limit the signal would kill the run without a word; set
  // aside, the write fails instead and the run ends as on a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  hold_standard_descriptors();
}

std::vector<std::string> diagnostic_lines(const Edition& edition, const RunError& error) {
  const std::string program = edition.program;
  const std::string code = std::to_string(error.code);
  if (edition.fatal_status == FatalStatus::ErrorNumber) {
    std::string line = program + ": run-time error (" + code + "): " + error.message;
    if (error.unit != 0) line += ", unit " + std::to_string(error.unit);
    // The table is memory, not a file.
    line += (error.access == Access::Allocate ? ", table " : ", file ") + error.file;
    if (is_read(error.access) && error.line > 0) line += ", line " + std::to_string(error.line);
    return {line};
  }
  if (error.access == Access::Allocate) return {code + ": ALLOCATE: " + error.message};
  std::string first = program + ": error " + code + " (" + access_words(error.access);
  if (error.unit != 0) first += ", unit " + std::to_string(error.unit);
  first += "): " + error.message;
  if (!is_read(error.access)) return {first + ", file " + error.file};
  return {first, " file " + error.file + ", formatted, sequential access, line " + std::to_string(error.line)};
}

void fatal_runtime_error(Run& run, const RunError& error) {
  run.console.err(diagnostic_lines(run.edition, error));
  if (run.edition.fatal_status == FatalStatus::One) {
    // Buffered streams lose what they hold; nothing is closed.
    ::_exit(1);
  }
  // Every line is already in its file; closing keeps them.
  run.impulses.close(Disposition::Keep);
  run.graph.close(Disposition::Keep);
  ::_exit(error.code);
}

void fatal_error_path(Run& run, std::string_view message) {
  run.console.err(free_format_text(message, run.edition.output));
  for (OutputFile* file : {&run.impulses, &run.graph}) {
    auto failed = file->close(Disposition::Delete);
    if (failed && run.edition.delete_failure_is_fatal) fatal_runtime_error(run, *failed);
  }
  terminate_with(run, "error termination");
}

void window_error_end(Run& run) { terminate_with(run, "window in error"); }

void normal_end(Run& run) {
  check(run, run.impulses.close(Disposition::Keep));
  check(run, run.graph.close(Disposition::Keep));
  if (run.spectrum_fd >= 0) {
    ::close(run.spectrum_fd);
    run.spectrum_fd = -1;
  }
  run.console.out(free_format_text("Note: use the script \"lintrax\" to plot the data", run.edition.output));
  terminate_with(run, "normal termination");
}

}  // namespace korvante
