#pragma once
// Running the built programs end to end: each run in a fresh temporary
// working directory, standard input from a string, both output streams and
// the exit status captured.

#include <string>
#include <string_view>

namespace korvante::testing {

// A fresh temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  bool exists(std::string_view name) const;
  std::string read(std::string_view name) const;  // the file's bytes; "" when missing
  void write(std::string_view name, std::string_view bytes) const;

 private:
  std::string path_;
};

struct RunOptions {
  bool merge_streams = false;    // standard error into the same file as standard output
  bool unprivileged = false;     // run as the user nobody, so that permissions bite
  std::string memory_limit;      // e.g. "200000000": address-space limit in bytes, via setrlimit
  long file_size_limit = 0;      // bytes any file may grow to, as a batch queue sets it; 0 for none
};

struct RunResult {
  std::string out;  // standard output (both streams when merged)
  std::string err;
  int status = -1;  // exit status, or 128 + signal number
};

// Runs `binary` with `dir` as its working directory and `input` on standard input.
RunResult run_program(const std::string& binary, const TempDir& dir, std::string_view input,
                      const RunOptions& options = {});

}  // namespace korvante::testing
