/*
 * Writes output files and the console through raw POSIX descriptors. An OutputFile goes through
 * open, then write_line repeatedly, then close. Opening falls back to read-only when writing is
 * denied, and the first line written truncates a regular file. In Buffered mode, lines collect in
 * held_ and are passed on once kBlock bytes are held and at close. Failures become RunError values
 * with fixed codes. The Console writes standard error at once and ignores every write failure.
 */
#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korvante {

namespace {

// The byte count of held text at which a file's or standard output's buffer is passed on.
constexpr std::size_t kBlock = 8192;

// Writes all of `bytes` to `fd`; false on failure.
bool write_all(int fd, std::string_view bytes) {
  // Loops because write may take only part of the bytes; an interrupted call is retried.
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return true;
}

std::string with_feed(std::string_view line) {
  std::string bytes;
  bytes.reserve(line.size() + 1);
  bytes.append(line);
  bytes.push_back('\n');
  return bytes;
}

}  // namespace

// Error numbers of the output files, as korvante3 reports them.
enum : int {
  kDeleteFailed = 28,
  kOpenDenied = 9,
  kOpenFailed = 30,
  kWriteFailed = 38,
  kReadOnly = 47,
};

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<RunError> OutputFile::error(int code, std::string message, Access access) const {
  return RunError{code, std::move(message), access, 0, name_, 0};
}

std::optional<RunError> OutputFile::open() {
  int fd = ::open(name_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  writable_ = fd >= 0;
  if (fd < 0 && errno == EACCES) {
    // An existing file that may be read but not written.
    fd = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
    // Whatever made the read-only open fail, the failure is reported as denied permission.
    if (fd < 0) errno = EACCES;
  }
  if (fd < 0) {
    if (errno == EACCES) return error(kOpenDenied, "permission denied: cannot open or create the file", Access::Open);
    return error(kOpenFailed, "cannot open or create the file", Access::Open);
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return error(kOpenFailed, "cannot open or create the file: it is a directory", Access::Open);
  }
  // Pipes and terminals are not regular, so write_line never truncates them.
  regular_ = S_ISREG(st.st_mode);
  fd_ = fd;
  // Reset, so the first line after every open truncates the file again.
  written_ = false;
  return std::nullopt;
}

std::optional<RunError> OutputFile::pass_on(std::string_view bytes) {
  if (!write_all(fd_, bytes)) return error(kWriteFailed, "cannot write the file", Access::Write);
  return std::nullopt;
}

std::optional<RunError> OutputFile::flush() {
  if (held_.empty()) return std::nullopt;
  auto failed = pass_on(held_);
  held_.clear();
  return failed;
}

std::optional<RunError> OutputFile::write_line(std::string_view line) {
  if (!writable_) return error(kReadOnly, "the file may be read but not written", Access::Write);
  const std::string bytes = with_feed(line);
  if (emission_ == Emission::Immediate) {
    if (auto failed = pass_on(bytes)) return failed;
    // The first line of the run replaces whatever the file held: cut it at
    // the end of that line.
    if (!written_ && regular_ && ::ftruncate(fd_, static_cast<off_t>(bytes.size())) != 0) {
      return error(kWriteFailed, "cannot write the file", Access::Write);
    }
    written_ = true;
    return std::nullopt;
  }
  // Nothing has been passed on yet in Buffered mode, so the file is emptied before any bytes are
  // held.
  if (!written_ && regular_ && ::ftruncate(fd_, 0) != 0) {
    return error(kWriteFailed, "cannot write the file", Access::Write);
  }
  written_ = true;
  held_ += bytes;
  if (held_.size() >= kBlock) return flush();
  return std::nullopt;
}

std::optional<RunError> OutputFile::close(Disposition disposition) {
  if (fd_ < 0) return std::nullopt;
  // Delete skips the flush, so held bytes are discarded instead of written.
  auto failed = disposition == Disposition::Keep ? flush() : std::nullopt;
  held_.clear();
  ::close(fd_);
  fd_ = -1;
  // A failed flush is reported before unlink is considered; it can only occur with Keep.
  if (failed) return failed;
  if (disposition == Disposition::Delete && ::unlink(name_.c_str()) != 0) {
    return error(kDeleteFailed, "cannot remove the file", Access::Delete);
  }
  return std::nullopt;
}

// Standard output goes out line by line when it is a terminal, even in Buffered mode.
Console::Console(Emission emission) : emission_(emission), out_line_buffered_(::isatty(1) != 0) {}

void Console::out(std::string_view line) {
  if (emission_ == Emission::Immediate || out_line_buffered_) {
    write_all(1, with_feed(line));
    return;
  }
  out_held_.append(line);
  out_held_.push_back('\n');
  if (out_held_.size() >= kBlock) flush();
}

void Console::out(std::span<const std::string> lines) {
  for (const auto& line : lines) out(line);
}

// Standard error is never held, whatever the emission mode.
void Console::err(std::string_view line) { write_all(2, with_feed(line)); }

void Console::err(std::span<const std::string> lines) {
  for (const auto& line : lines) err(line);
}

void Console::flush() {
  if (out_held_.empty()) return;
  write_all(1, out_held_);
  out_held_.clear();
}

}  // namespace korvante
