#pragma once
// Every way a run ends. None of the ending operations returns.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edition.h"
#include "output.h"
#include "run_error.h"

namespace korvante {

// What one run owns: its edition, the console and the two output files, and
// the second program's optional input "spectrum".
struct Run {
  explicit Run(const Edition& edition);

  const Edition& edition;
  Console console;
  OutputFile impulses;
  OutputFile graph;
  int spectrum_fd = -1;  // open when "spectrum" could be opened
};

// Unreadable input, a table that cannot be had, an output file that fails:
// one diagnostic, no termination text, no file deleted.
[[noreturn]] void fatal_runtime_error(Run& run, const RunError& error);

// Ends the run on `error`, if there is one.
inline void check(Run& run, const std::optional<RunError>& error) {
  if (error) fatal_runtime_error(run, *error);
}

// A problem the program detected itself: the message, both output files
// deleted, "error termination".
[[noreturn]] void fatal_error_path(Run& run, std::string_view message);

// An inverted energy window: "window in error" alone, the files as they are.
[[noreturn]] void window_error_end(Run& run);

// Both files closed and kept, "spectrum" closed, the closing note, "normal termination".
[[noreturn]] void normal_end(Run& run);

// The diagnostic lines of a fatal run-time error, as the edition writes them.
std::vector<std::string> diagnostic_lines(const Edition& edition, const RunError& error);

}  // namespace korvante
