#pragma once
// A text stream read line by line, front to back, never rewound. Both the
// settings group reader and the listing readers take their lines from one.

#include <string>
#include <string_view>

namespace korvante {

class LineReader {
 public:
  // Reads the open descriptor `fd` (not closed here).
  explicit LineReader(int fd);
  // Reads an in-memory text; for tests and fuzzing.
  static LineReader from_text(std::string text);

  LineReader(LineReader&&) = default;
  LineReader& operator=(LineReader&&) = default;

  // The next line without its line feed; false at the end of input. A last
  // line with characters but no line feed still counts as a line. The view
  // stays valid until the next call.
  bool next_line(std::string_view& line);

  // Passes over the next line as next_line would return it, holding no more
  // of it than one chunk of input at a time; false at the end of input.
  bool skip_line();

  // Whether the line last returned was ended by a line feed.
  bool line_had_feed() const { return had_feed_; }

  // Number of lines returned so far (the number of the line last returned).
  long lines_read() const { return lines_read_; }

 private:
  LineReader() = default;
  bool fill();  // appends more input to buffer_; false when there is none

  int fd_ = -1;
  std::string buffer_;
  std::size_t start_ = 0;  // first unread character in buffer_
  bool eof_ = false;
  bool had_feed_ = false;
  long lines_read_ = 0;
};

}  // namespace korvante
