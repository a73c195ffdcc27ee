/*
 * Forks; the child sends standard output and error to files in a scratch directory, changes into
 * dir, optionally switches to group and user 65534, then runs body, which must end the process.
 * The parent waits and returns the status and both texts.
 */
#include "child.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace korvante::testing {

ChildResult run_in_child(const TempDir& dir, const std::function<void()>& body, bool unprivileged) {
  TempDir scratch;
  const std::string out_path = scratch.file("stdout");
  const std::string err_path = scratch.file("stderr");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0 || err < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The group goes first, since after dropping the user the process may no longer change it.
    if (unprivileged && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
    body();
    ::_exit(125);  // the body was to end the process itself
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
  }
  ChildResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = scratch.read("stdout");
  result.err = scratch.read("stderr");
  return result;
}

}  // namespace korvante::testing
