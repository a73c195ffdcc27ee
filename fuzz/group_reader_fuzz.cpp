// The settings group reader on arbitrary text, with the group of one program.
// Every array and scalar of the group lives in a heap block of its own exact
// size, so that a value stored outside an item's range is an overflow that
// AddressSanitizer sees.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "edition.h"
#include "fuzz_check.h"
#include "group_reader.h"
#include "line_reader.h"
#include "settings.h"

using namespace korvante;
using korvante::fuzz::one_of;
using korvante::fuzz::require;

namespace {

constexpr const Edition& kEdition = FUZZ_EDITION;

struct IsolatedGroup {
  std::vector<std::unique_ptr<std::int32_t[]>> integers;
  std::vector<std::unique_ptr<double[]>> reals;
  std::vector<std::size_t> real_sizes;
  std::vector<SettingDef> settings;
};

IsolatedGroup isolated(const PlotGroup& plot) {
  IsolatedGroup group;
  for (SettingDef def : plot.settings) {
    const std::size_t n = def.size == 0 ? 1 : static_cast<std::size_t>(def.size);
    if (std::holds_alternative<double*>(def.target)) {
      group.reals.push_back(std::make_unique<double[]>(n));
      group.real_sizes.push_back(n);
      def.target = group.reals.back().get();
    } else {
      group.integers.push_back(std::make_unique<std::int32_t[]>(n));
      def.target = group.integers.back().get();
    }
    group.settings.push_back(def);
  }
  return group;
}

bool known_code(int code) {
  if (kEdition.group_rules == GroupRules::First) return one_of(code, {17, 18, 19, 24, 64});
  return one_of(code, {225, 228, 229, 231, 233, 239, 244, 245, 248});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Plot plot;
  const PlotGroup definition =
      plot_group(plot, kEdition.group_rules == GroupRules::First ? GroupEdition::First : GroupEdition::Second);
  IsolatedGroup group = isolated(definition);
  LineReader in = LineReader::from_text(std::string(reinterpret_cast<const char*>(data), size));

  const auto error = read_group(in, GroupDef{definition.name, group.settings}, kEdition.group_rules);
  if (error) {
    require(known_code(error->code), "the group reader fails only with its own codes");
    return 0;
  }
  for (std::size_t i = 0; i < group.reals.size(); ++i) {
    for (std::size_t j = 0; j < group.real_sizes[i]; ++j) {
      require(!std::isnan(group.reals[i][j]), "no setting receives a NaN");
    }
  }
  // What follows the group is the listing's: it must still be readable.
  std::string_view line;
  while (in.next_line(line)) {
  }
  return 0;
}
