/*
 * Builds the PLOT group as a table of pointers into a Plot, and checks the values read into it.
 * settings_step runs after the group is read: it reports on the console, fills the RunState, and
 * rewrites SIGMA, SHARPEN and NEXCIT in the Plot itself.
 */
#include "settings.h"

#include <limits>

#include "fields.h"

namespace korvante {

PlotGroup plot_group(Plot& p, GroupEdition edition) {
  const bool upper = edition == GroupEdition::First;
  auto name = [upper](std::string_view up, std::string_view low) { return upper ? up : low; };
  // Each setting points into `p`, so the group is usable only while that Plot lives; the third
  // field is 0 for single values and the array length for NSYME, NDEGEN and WINDOW.
  PlotGroup group{name("PLOT", "plot"),
                  {
                      {name("NPOINTS", "npoints"), SettingKind::Integer, 0, &p.npoints},
                      {name("SIGMA", "sigma"), SettingKind::Real, 0, &p.sigma},
                      {name("NSYME", "nsyme"), SettingKind::Integer, kMaxSymmetries, p.nsyme.data()},
                      {name("NEXCIT", "nexcit"), SettingKind::Integer, 0, &p.nexcit},
                      {name("SHARPEN", "sharpen"), SettingKind::Real, 0, &p.sharpen},
                      {name("ESHIFT", "eshift"), SettingKind::Real, 0, &p.eshift},
                      {name("OLD", "old"), SettingKind::Logical, 0, &p.old},
                      {name("BORDER", "border"), SettingKind::Real, 0, &p.border},
                      {name("LORENTZ", "lorentz"), SettingKind::Logical, 0, &p.lorentz},
                      {name("NDEGEN", "ndegen"), SettingKind::Integer, kMaxSymmetries, p.ndegen.data()},
                      {name("INVERT", "invert"), SettingKind::Logical, 0, &p.invert},
                      {name("WINDOW", "window"), SettingKind::Real, 2, p.window.data()},
                      {name("MAGNIFICATION", "magnification"), SettingKind::Integer, 0, &p.magnification},
                      {name("EXPONENT", "exponent"), SettingKind::Real, 0, &p.exponent},
                  }};
  // Appended last, so the second edition's group lists `ev` after EXPONENT.
  if (edition == GroupEdition::Second) group.settings.push_back({"ev", SettingKind::Logical, 0, &p.ev});
  return group;
}

SettingsOutcome settings_step(Plot& plot, RunState& state, const OutputStyle& style) {
  SettingsOutcome out;
  // The report lines gathered before the failure stay in the outcome.
  auto fail = [&out](std::string message) {
    out.end = SettingsOutcome::End::FatalError;
    out.message = std::move(message);
    return out;
  };

  // Line-width mode, on SIGMA as read. A NaN is neither above nor below zero.
  if (plot.sigma < 0.0) return fail("linewidth < 0 requested. aborting ...");
  // SIGMA of 0, the default, leaves `empirical` at its RunState default of true.
  if (plot.sigma > 0.0) {
    state.empirical = false;
    out.report.push_back(" using fixed linewidth of " + fixed_field(plot.sigma, 5, 3, style) + " eV");
  } else {
    out.report.push_back(" using empirical formula for linewidth");
  }

  if (is_true(plot.old)) {
    state.rfactor = 2.0;
    out.report.push_back(" Rotatory strengths will be multiplied by" + fixed_field(state.rfactor, 3, 0, style));
  } else {
    state.rfactor = 1.0;
  }

  // After the reports: the fixed-width report shows SIGMA as read.
  if (is_true(plot.lorentz)) {
    // For example SIGMA 0.1 becomes 0.2 and SHARPEN 1.0 becomes 0.5; with SIGMA 0 the width stays
    // 0.
    plot.sigma = plot.sigma + plot.sigma;
    plot.sharpen = plot.sharpen / 2.0;
  }

  state.rsign = is_true(plot.invert) ? -1.0 : 1.0;

  // For example WINDOW 2,1 ends the run with a window error and no message, WINDOW 1,1 turns
  // windowing on, and an upper bound of 0 or below leaves windowing off.
  if (plot.window[1] > 0.0) {
    if (plot.window[1] >= plot.window[0]) {
      state.windowed = true;
    } else {
      out.end = SettingsOutcome::End::WindowError;
      return out;
    }
  }

  // The count stops at the first entry below 1: NSYME 3,0,5 gives one symmetry, and the 5 is
  // ignored.
  state.nsym = 0;
  while (state.nsym < kMaxSymmetries && plot.nsyme[state.nsym] >= 1) ++state.nsym;
  if (state.nsym == 0) return fail("error nsyme: no entries found. aborting ...");

  // Every entry in use is at least 1, so the sum is at least 1; only a sum
  // beyond the 32-bit range needs turning away.
  std::int64_t np = 0;
  for (int u = 0; u < state.nsym; ++u) np += plot.nsyme[u];
  if (np > std::numeric_limits<std::int32_t>::max()) {
    return fail("error np: more than 2147483647 excitations. aborting ...");
  }
  state.np = static_cast<std::int32_t>(np);

  // NEXCIT 0 means every excitation: with NSYME 3,2 it becomes 5, while 6 fails.
  if (plot.nexcit == 0) {
    plot.nexcit = state.np;
  } else if (plot.nexcit > state.np) {
    return fail("error: nexcit is greater than no. of energies. aborting");
  } else if (plot.nexcit < 0) {
    // The grid needs the energy of excitation NEXCIT, which must exist.
    return fail("error: nexcit is negative. aborting ...");
  }

  out.report.push_back(" using " + integer_field(plot.nexcit, 4) + " out of " + integer_field(state.np, 4) +
                       " excitations for the graph data");
  return out;
}

}  // namespace korvante
