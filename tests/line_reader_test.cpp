// A text stream read line by line from a descriptor, with lines skipped or
// returned, across the chunks in which the input arrives.

#include "line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "support.h"

namespace korvante {
namespace {

using testing::TempDir;

constexpr std::size_t kChunk = 1 << 16;  // the size in which the reader takes its input

// The reader over `text`, put in a file and read through its descriptor.
struct FileReader {
  explicit FileReader(std::string_view text) {
    dir.write("input", text);
    fd = ::open(dir.file("input").c_str(), O_RDONLY);
  }
  ~FileReader() { ::close(fd); }

  TempDir dir;
  int fd = -1;
};

// Every other line skipped: the lines returned in between, with their
// numbers, must be those that next_line alone returns.
TEST(SkipLine, PassesOverLinesOfEveryLengthAcrossChunks) {
  const std::size_t lengths[] = {0, 1, kChunk - 1, kChunk, kChunk + 1, 0, 3 * kChunk + 5, 7, kChunk, 0, 2 * kChunk};
  for (const bool last_feed : {true, false}) {
    std::string text;
    std::vector<std::string> lines;
    for (const std::size_t length : lengths) {
      lines.push_back(std::string(length, static_cast<char>('a' + lines.size())));
      text += lines.back() + "\n";
    }
    if (!last_feed) {  // a last line without a line feed
      lines.push_back("tail");
      text += "tail";
    }
    for (const bool skip_first : {true, false}) {
      SCOPED_TRACE(std::string(last_feed ? "" : "no last feed, ") + (skip_first ? "odd lines read" : "even lines read"));
      FileReader file(text);
      LineReader reader(file.fd);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if ((i % 2 == 0) == skip_first) {
          ASSERT_TRUE(reader.skip_line()) << "line " << i + 1;
        } else {
          std::string_view line;
          ASSERT_TRUE(reader.next_line(line)) << "line " << i + 1;
          EXPECT_EQ(line, lines[i]) << "line " << i + 1;
        }
        EXPECT_EQ(reader.lines_read(), static_cast<long>(i + 1));
        EXPECT_EQ(reader.line_had_feed(), last_feed || i + 1 < lines.size());
      }
      EXPECT_FALSE(reader.skip_line());
      std::string_view line;
      EXPECT_FALSE(reader.next_line(line));
      EXPECT_EQ(reader.lines_read(), static_cast<long>(lines.size()));
    }
  }
}

TEST(SkipLine, EndOfInput) {
  struct Case {
    const char* text;
    long lines;  // lines that skips pass over before the end
  };
  const Case cases[] = {{"", 0}, {"\n", 1}, {"x", 1}, {"x\n", 1}, {"\n\n", 2}, {"x\ny", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FileReader file(c.text);
    LineReader from_file(file.fd);
    LineReader from_text = LineReader::from_text(c.text);
    for (LineReader* reader : {&from_file, &from_text}) {
      long skipped = 0;
      while (reader->skip_line()) ++skipped;
      EXPECT_EQ(skipped, c.lines);
      EXPECT_EQ(reader->lines_read(), c.lines);
      EXPECT_FALSE(reader->skip_line());
    }
  }
}

}  // namespace
}  // namespace korvante
