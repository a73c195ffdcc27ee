#include "line_reader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace korvante {

namespace {
constexpr std::size_t kChunk = 1 << 16;
}

LineReader::LineReader(int fd) : fd_(fd) {}

LineReader LineReader::from_text(std::string text) {
  LineReader reader;
  reader.buffer_ = std::move(text);
  reader.eof_ = true;
  return reader;
}

bool LineReader::fill() {
  if (eof_) return false;
  // Drop what has been consumed before the buffer grows.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  const std::size_t old_size = buffer_.size();
  buffer_.resize(old_size + kChunk);
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data() + old_size, kChunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {  // end of input; a read error ends the input too
      buffer_.resize(old_size);
      eof_ = true;
      return false;
    }
    buffer_.resize(old_size + static_cast<std::size_t>(got));
    return true;
  }
}

bool LineReader::next_line(std::string_view& line) {
  std::size_t searched = start_;
  for (;;) {
    const std::size_t feed = buffer_.find('\n', searched);
    if (feed != std::string::npos) {
      line = std::string_view(buffer_).substr(start_, feed - start_);
      start_ = feed + 1;
      had_feed_ = true;
      ++lines_read_;
      return true;
    }
    // No line feed in what is buffered; fill() moves the unread text to the
    // front, so the search goes on from the old end.
    const std::size_t unread = buffer_.size() - start_;
    if (!fill()) break;
    searched = unread;
  }
  if (start_ >= buffer_.size()) return false;
  line = std::string_view(buffer_).substr(start_);
  start_ = buffer_.size();
  had_feed_ = false;
  ++lines_read_;
  return true;
}

bool LineReader::skip_line() {
  bool any = false;  // characters of the line seen before its line feed
  for (;;) {
    const std::size_t feed = buffer_.find('\n', start_);
    if (feed != std::string::npos) {
      start_ = feed + 1;
      had_feed_ = true;
      ++lines_read_;
      return true;
    }
    // The whole buffer belongs to the line: drop it before reading more.
    any = any || start_ < buffer_.size();
    buffer_.clear();
    start_ = 0;
    if (!fill()) break;
  }
  if (!any) return false;
  had_feed_ = false;
  ++lines_read_;
  return true;
}

}  // namespace korvante
