#pragma once
// Output files and the console, in either emission mode.
//
// Immediate: every complete line goes to the operating system with one write,
// so the console streams interleave in program order and every line written
// before any end of the run is in its file.
// Buffered: files are passed on in blocks and at their close; standard output
// line by line on a terminal and in blocks otherwise; standard error at once.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "edition.h"
#include "run_error.h"

namespace korvante {

enum class Disposition { Keep, Delete };

// An output file in the working directory, opened by its plain name.
class OutputFile {
 public:
  OutputFile(std::string name, Emission emission) : name_(std::move(name)), emission_(emission) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Opens the file for reading and writing, creating it (mode 0666 less the
  // umask) when missing. An existing file keeps its contents until the first
  // line is written; one that may be read but not written is opened for
  // reading and fails at its first write.
  std::optional<RunError> open();
  std::optional<RunError> write_line(std::string_view line);
  // Passes on what is held, closes, and removes the file for Delete. Closing a
  // file that is not open does nothing.
  std::optional<RunError> close(Disposition disposition);
  bool is_open() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }

 private:
  std::optional<RunError> error(int code, std::string message, Access access) const;
  std::optional<RunError> empty_before_first_line();
  std::optional<RunError> pass_on(std::string_view bytes);
  std::optional<RunError> flush();

  std::string name_;
  Emission emission_;
  int fd_ = -1;
  bool writable_ = false;
  bool regular_ = false;  // only a regular file can be cut
  bool written_ = false;  // the first line has been written
  std::string held_;      // Buffered: bytes not yet passed on
};

// Standard output and standard error. Failures to write to them (a closed
// pipe, say) are not errors of the run: the output files are its product.
class Console {
 public:
  explicit Console(Emission emission);
  void out(std::string_view line);
  void out(std::span<const std::string> lines);
  void err(std::string_view line);
  void err(std::span<const std::string> lines);
  // Passes on what standard output still holds.
  void flush();

 private:
  Emission emission_;
  bool out_line_buffered_;
  std::string out_held_;
};

}  // namespace korvante
