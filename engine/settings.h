#pragma once
// The settings record PLOT, its defaults, and the settings step that checks
// it, reports on the console and leaves the run state.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "edition.h"
#include "group_reader.h"

namespace korvante {

inline constexpr int kMaxSymmetries = 100;

constexpr std::array<std::int32_t, kMaxSymmetries> all_ones() {
  std::array<std::int32_t, kMaxSymmetries> a{};
  for (auto& x : a) x = 1;
  return a;
}

struct Plot {
  std::int32_t npoints = 200;
  double sigma = 0.0;
  std::array<std::int32_t, kMaxSymmetries> nsyme{};  // NSYME(1) is nsyme[0]
  std::int32_t nexcit = 0;
  double sharpen = 1.0;
  double eshift = 0.0;     // accepted, read by nothing
  std::int32_t old = 0;    // logical: true when the lowest bit is set
  double border = 3.0;
  std::int32_t lorentz = 0;
  std::array<std::int32_t, kMaxSymmetries> ndegen = all_ones();
  std::int32_t invert = 0;
  std::array<double, 2> window{};
  std::int32_t magnification = 10;
  double exponent = 0.0;  // accepted, read by nothing
  std::int32_t ev = 0;    // second program only: energies in wavenumbers
};

inline bool is_true(std::int32_t logical) { return (logical & 1) != 0; }

// The settings of the group in group order. The first program's group holds
// fourteen settings named in upper case; the second's adds `ev` and is named
// in lower case.
enum class GroupEdition { First, Second };
struct PlotGroup {
  std::string_view name;
  std::vector<SettingDef> settings;
  GroupDef def() const { return {name, settings}; }
};
PlotGroup plot_group(Plot& plot, GroupEdition edition);

struct RunState {
  bool empirical = true;
  bool windowed = false;
  double rfactor = 1.0;
  double rsign = 1.0;
  std::int32_t nsym = 0;
  std::int32_t np = 0;
};

// What the settings step decided. The report lines go to standard output in
// order; then, unless `end` is None, the run ends as it says.
struct SettingsOutcome {
  enum class End { None, FatalError, WindowError };
  std::vector<std::string> report;
  End end = End::None;
  std::string message;  // for End::FatalError
};

SettingsOutcome settings_step(Plot& plot, RunState& state, const OutputStyle& style);

}  // namespace korvante
