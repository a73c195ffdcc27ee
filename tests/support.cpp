/*
 * Runs a built program as a child process in a given working directory, with standard input taken
 * from a string and standard output, standard error and the exit status captured through files in
 * a separate scratch TempDir. TempDir makes a unique directory under the system temp path and,
 * when destroyed, gives the owner back full rights on the directories it can walk before removing
 * the tree. run_program forks; the child redirects its descriptors, applies the optional limits
 * and user change, then execs; the parent waits and reads the files afterwards.
 */
#include "support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korvante::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp overwrites the trailing XXXXXX in place, so pattern's own buffer ends up holding the
  // created path.
  std::string pattern = (fs::temp_directory_path() / "korvante-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  ::chmod(path_.c_str(), 0777);  // so that an unprivileged run may work in it
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Give back write permission first, in case a test took it away.
  for (auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
    if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  // The error_code overloads report failures into ignored instead of throwing, so a failed cleanup
  // stays silent.
  fs::remove_all(path_, ignored);
}

bool TempDir::exists(std::string_view name) const {
  struct stat st;
  // lstat does not follow links, so a dangling symlink still counts as existing.
  return ::lstat(file(name).c_str(), &st) == 0;
}

std::string TempDir::read(std::string_view name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

RunResult run_program(const std::string& binary, const TempDir& dir, std::string_view input,
                      const RunOptions& options) {
  TempDir scratch;  // the captured streams live outside the working directory
  const std::string in_path = scratch.file("stdin");
  const std::string out_path = scratch.file("stdout");
  const std::string err_path = scratch.file("stderr");
  scratch.write("stdin", input);
  // An unprivileged run must be able to reach the program wherever the build lives.
  std::string program = binary;
  if (options.unprivileged) {
    // The copy sits in scratch, which was opened to everyone at creation, so the user nobody can
    // reach and run it.
    program = scratch.file("program");
    fs::copy_file(binary, program);
    ::chmod(program.c_str(), 0755);
  }

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = ::open(in_path.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // When merged, one descriptor backs both 1 and 2, so the two streams share a file offset and
    // interleave in write order.
    const int err = options.merge_streams ? out : ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // Setup failures exit with 126 and a failed exec with 127, both before any program code runs.
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (!options.memory_limit.empty()) {
      const rlim_t bytes = std::strtoull(options.memory_limit.c_str(), nullptr, 10);
      const struct rlimit limit{bytes, bytes};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (options.file_size_limit > 0) {
      // The signal as a shell leaves it, so that only the program can set it aside.
      std::signal(SIGXFSZ, SIG_DFL);
      const auto bytes = static_cast<rlim_t>(options.file_size_limit);
      const struct rlimit limit{bytes, bytes};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The group is dropped first, because after setuid the process could no longer change it.
    if (options.unprivileged && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int wstatus = 0;
  // waitpid is retried until it succeeds, for example after an interrupted call.
  while (::waitpid(pid, &wstatus, 0) < 0) {
  }
  RunResult result;
  // A program killed by SIGKILL (9) reports 137.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = slurp(out_path);
  if (!options.merge_streams) result.err = slurp(err_path);
  return result;
}

}  // namespace korvante::testing
