/*
 * Every piece carries its own trailing newline, so a test builds a whole expected output by plain
 * concatenation.
 */
#pragma once
// Expected console and file text that both programs share, built from the
// fixed messages and field layouts.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace korvante::testing {

constexpr std::string_view kEmpiricalReport = " using empirical formula for linewidth\n";
constexpr std::string_view kOldReport = " Rotatory strengths will be multiplied by 2.\n";
constexpr std::string_view kClosingNote = " Note: use the script \"lintrax\" to plot the data\n";
constexpr std::string_view kNormalEnd = "normal termination\n";
constexpr std::string_view kErrorEnd = "error termination\n";
constexpr std::string_view kWindowEnd = "window in error\n";
constexpr std::string_view kImpulsesHeader = " # E/eV, f / a.u., R / 10**40 cgs\n";
constexpr std::string_view kGraphHeader =
    " # E/eV, epsilon/10**(-3)l/(mol cm) , delta epsilon / l/(mol cm)\n";

inline std::string right(std::string_view text, std::size_t width) {
  // Pads on the left only; text longer than width comes back whole, never cut.
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + std::string(text);
}

inline std::string fixed_width_report(std::string_view sigma_f53) {
  return " using fixed linewidth of " + std::string(sigma_f53) + " eV\n";
}

inline std::string excitations_report(std::string_view nexcit, std::string_view np) {
  // Both counts are right-justified in 4 columns: nexcit "7" and np "12" give " using    7 out of
  // 12 excitations".
  return " using " + right(nexcit, 4) + " out of " + right(np, 4) + " excitations for the graph data\n";
}

// One data line: every value right-justified in its 15 columns.
inline std::string row(std::initializer_list<std::string_view> fields) {
  std::string line;
  for (std::string_view field : fields) line += right(field, 15);
  return line + "\n";
}

using Block = std::vector<std::string>;  // the data lines of one symmetry

// Puts kGraphHeader first; the lines must already end in newlines, as row gives them.
inline std::string graph(const std::vector<std::string>& lines) {
  std::string text(kGraphHeader);
  for (const std::string& line : lines) text += line;
  return text;
}

}  // namespace korvante::testing
