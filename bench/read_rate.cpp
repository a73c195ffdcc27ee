// The rate at which each program's listing reader reads a listing: the
// settings group, then every symmetry's line skips and records into the
// table, as the programs read them, without the writing of "impulses.dat".
//
// usage: read_rate {korvante3|korvante-qx} DIR   (DIR/input, and DIR/spectrum for korvante-qx)
// prints: megabytes read, seconds, MB/s

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "group_reader.h"
#include "korvante-qx/listing.h"
#include "korvante3/listing.h"
#include "line_reader.h"
#include "settings.h"
#include "table.h"

using namespace korvante;

namespace {

// A file that cannot be stat'ed counts as 0 bytes, so an absent "spectrum" adds nothing to the
// megabytes.
long file_size(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

int fail(const RunError& error) {
  std::fprintf(stderr, "read failed: %d %s, line %ld\n", error.code, error.message.c_str(), error.line);
  return 1;
}

}  // namespace

// Exit status 2 covers bad usage, an unopenable input, a settings step that ends the run, and a
// table that cannot be allocated; 1 marks a read error.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: read_rate {korvante3|korvante-qx} DIR\n");
    return 2;
  }
  // Any first argument other than "korvante-qx" selects korvante3.
  const bool second = std::strcmp(argv[1], "korvante-qx") == 0;
  const Edition& edition = second ? kKorvanteQx : kKorvante3;
  const std::string input_path = std::string(argv[2]) + "/input";
  const std::string spectrum_path = std::string(argv[2]) + "/spectrum";

  // The clock starts before the open, so the time includes the settings group, the settings step
  // and the table allocation as well as the records.
  const auto start = std::chrono::steady_clock::now();
  const int input_fd = ::open(input_path.c_str(), O_RDONLY);
  if (input_fd < 0) return 2;
  LineReader input(input_fd);
  Plot plot;
  RunState state;
  const PlotGroup group = plot_group(plot, second ? GroupEdition::Second : GroupEdition::First);
  if (auto failed = read_group(input, group.def(), edition.group_rules)) return fail(*failed);
  if (settings_step(plot, state, edition.output).end != SettingsOutcome::End::None) return 2;
  Results table;
  if (!table.allocate(state.np)) return 2;

  InputStream in{input, 5, "standard input"};
  std::optional<LineReader> spectrum_lines;
  std::optional<InputStream> spectrum;
  // When "spectrum" cannot be opened the reader is given a null source instead of failing.
  if (second) {
    const int fd = ::open(spectrum_path.c_str(), O_RDONLY);
    if (fd >= 0) {
      spectrum_lines.emplace(fd);
      spectrum.emplace(InputStream{*spectrum_lines, 10, "spectrum"});
    }
  }
  std::int32_t first = 1;
  // Symmetries fill consecutive rows: with counts 3 and 5, symmetry 1 fills rows 1..3 and symmetry
  // 2 rows 4..8.
  for (int s = 1; s <= state.nsym; ++s) {
    const std::int32_t count = plot.nsyme[s - 1];
    const auto failed = second ? read_two_source_symmetry(in, spectrum ? &*spectrum : nullptr, is_true(plot.ev), table,
                                                          s, first, count, edition.input)
                               : read_symmetry(in, table, first, count, edition.input);
    if (failed) return fail(*failed);
    first += count;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Megabytes are decimal, 1e6 bytes.
  const double megabytes = static_cast<double>(file_size(input_path) + (second ? file_size(spectrum_path) : 0)) / 1e6;
  std::printf("%.1f %.3f %.1f\n", megabytes, seconds, megabytes / seconds);
  return 0;
}
