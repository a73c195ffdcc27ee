#pragma once
// What every fuzz target checks beyond the sanitizers: a broken promise is a
// finding, reported the way a crash is.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace korvante::fuzz {

inline void require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "fuzz finding: %s\n", promise);
  std::abort();
}

inline bool one_of(int code, std::initializer_list<int> codes) {
  for (int c : codes) {
    if (c == code) return true;
  }
  return false;
}

}  // namespace korvante::fuzz
