#pragma once
// Runs a piece of the program in a child process, in a given working
// directory, with both console streams captured: for the ends of a run,
// which exit the process.

#include <functional>
#include <string>

#include "support.h"

namespace korvante::testing {

struct ChildResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number
};

ChildResult run_in_child(const TempDir& dir, const std::function<void()>& body, bool unprivileged = false);

}  // namespace korvante::testing
