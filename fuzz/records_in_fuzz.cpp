// Line skips and free-format records on arbitrary text, with one input
// profile. The first two bytes choose the record's items and the length of
// the skips between records; the rest is the stream. Records and skips
// alternate until the stream fails or ends; each must use up at least one line.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "edition.h"
#include "fuzz_check.h"
#include "line_reader.h"
#include "records_in.h"

using namespace korvante;
using korvante::fuzz::one_of;
using korvante::fuzz::require;

namespace {

constexpr const Edition& kEdition = FUZZ_EDITION;

bool known_code(int code) {
  if (kEdition.input == InputProfile::First) return one_of(code, {24, 59, 64});
  return one_of(code, {217, 225, 231});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int item_count = 1 + (data[0] & 7);
  const int skip = 1 + (data[0] >> 5);
  const unsigned kinds = data[1];  // bit i set: item i is a 32-bit integer

  // Separate heap blocks, so that a value stored past an item is an overflow.
  std::vector<std::unique_ptr<std::int32_t>> integers;
  std::vector<std::unique_ptr<double>> doubles;
  std::vector<InputItem> items;
  for (int i = 0; i < item_count; ++i) {
    if ((kinds >> i) & 1) {
      integers.push_back(std::make_unique<std::int32_t>(0));
      items.emplace_back(integers.back().get());
    } else {
      doubles.push_back(std::make_unique<double>(0.0));
      items.emplace_back(doubles.back().get());
    }
  }

  LineReader lines = LineReader::from_text(std::string(reinterpret_cast<const char*>(data + 2), size - 2));
  InputStream in{lines, 5, "standard input"};
  for (bool record = true;; record = !record) {
    const long before = lines.lines_read();
    const auto error = record ? read_record(in, items, kEdition.input) : skip_lines(in, skip, kEdition.input);
    for (const auto& d : doubles) require(!std::isnan(*d), "no item receives a NaN");
    if (error) {
      require(known_code(error->code), "the records fail only with their own codes");
      return 0;
    }
    require(lines.lines_read() > before, "every record and skip uses at least one line");
  }
}
