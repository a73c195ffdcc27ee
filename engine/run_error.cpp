/*
 * Quotes an input word for a diagnostic: at most kShownLength bytes, each unprintable byte as two
 * upper-case hex digits.
 */
#include "run_error.h"

#include <cstddef>

namespace korvante {

std::string as_written(std::string_view word) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t k = 0; k < word.size() && k < kShownLength; ++k) {
    const auto c = static_cast<unsigned char>(word[k]);
    if (c >= 0x20 && c < 0x7f) {
      text += static_cast<char>(c);
    } else {
      text += "\\x";
      text += kHex[c >> 4];
      text += kHex[c & 0xf];
    }
  }
  // Only a cut word gets the marker; a word of exactly kShownLength bytes shows whole.
  if (word.size() > kShownLength) text += "...";
  return text;
}

}  // namespace korvante
