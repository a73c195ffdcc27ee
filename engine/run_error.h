#pragma once
// A fatal run-time error as a value: readers and writers return one, and only
// the program layer (ends.h) turns it into a diagnostic and an exit status.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvante {

// What the failing operation was doing; the second program's diagnostic names it.
enum class Access {
  GroupRead,      // the settings group
  ListRead,       // a free-format record
  FormattedRead,  // a line skip
  Open,
  Write,
  Delete,
  Allocate,
};

struct RunError {
  int code = 0;         // the first program's error number, or the second program's error code
  std::string message;  // what went wrong, in words
  Access access = Access::ListRead;
  int unit = 0;         // 5 standard input, 10 "spectrum", 0 for anything else
  std::string file;     // "standard input", "spectrum", "impulses.dat", ...
  long line = 0;        // input line reached, for reads
};

// A word of the input as a diagnostic quotes it: printable ASCII as written,
// any other byte as \xNN, so that no control character reaches the terminal;
// a word longer than a diagnostic line can carry (kShownLength) is cut, with
// "..." after it.
inline constexpr std::size_t kShownLength = 64;
std::string as_written(std::string_view word);

}  // namespace korvante
