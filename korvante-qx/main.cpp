// korvante-qx: the settings group, energies and rotatory strengths from
// standard input, oscillator strengths from the optional file "spectrum";
// the stick spectrum to "impulses.dat" and the broadened spectrum, computed
// in x87 extended precision, to "graph.dat".

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

#include "broadening.h"
#include "ends.h"
#include "group_reader.h"
#include "line_reader.h"
#include "listing.h"
#include "records.h"
#include "settings.h"
#include "steps.h"
#include "table.h"

using namespace korvante;

namespace {

constexpr const Edition& kEdition = kKorvanteQx;
using Arithmetic = ExtendedArithmetic;

// "spectrum" is optional: when it cannot be opened for reading, for any
// reason, the run goes on without it and says nothing.
int open_spectrum() {
  const int fd = ::open("spectrum", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void allocate_table(Run& run, Results& table, std::int32_t np) {
  if (!table.allocate(np)) {
    fatal_runtime_error(run, {0, std::to_string(Results::bytes_for(np)) + " bytes requested; not enough memory",
                              Access::Allocate, 0, "RESULTS", 0});
  }
}

// Below 2 eV the CD spectrum's line shapes and widths stop being trustworthy.
void warn_of_low_energy(Run& run, const Results& table) {
  if (table.at(1, kEnergy) < 2.0) {
    run.console.err(framed_lines({" WARNING: lowest excitation energy is smaller than 2 eV.",
                                  " The CD spectrum will be obscured at low energies due to",
                                  " assumptions about the line shapes and line widths and",
                                  " approximations to their integrated values"}));
  }
}

}  // namespace

int main() {
  Run run(kEdition);
  start_run(run);

  Plot plot;
  RunState state;
  run.spectrum_fd = open_spectrum();
  LineReader input(0);
  const PlotGroup group = plot_group(plot, GroupEdition::Second);
  check(run, read_group(input, group.def(), kEdition.group_rules));
  settle_settings(run, plot, state);

  Results table;
  allocate_table(run, table, state.np);
  std::optional<LineReader> spectrum;
  if (run.spectrum_fd >= 0) spectrum.emplace(run.spectrum_fd);
  read_two_source_listing(run, input, spectrum ? &*spectrum : nullptr, plot, state, table);
  sort_and_check(run, table);
  warn_of_low_energy(run, table);
  write_broadened_spectrum<Arithmetic>(run, table, plot, state);
  table.release();
  normal_end(run);
}
