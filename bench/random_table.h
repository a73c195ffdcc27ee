#pragma once
// The table of a synthetic listing, drawn from the ranges of
// bench/generate_listing.py: energies with four decimals between 3 and 9 eV
// (so that large tables hold many equal energies), oscillator strengths up
// to 0.3 and rotatory strengths within ±50 (not rounded), in listing order.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "table.h"

inline korvante::Results random_table(std::int32_t rows) {
  using namespace korvante;
  Results table;
  if (!table.allocate(rows)) std::abort();
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> energy(3.0, 9.0), strength(0.0, 0.3), rotatory(-50.0, 50.0);
  for (std::int32_t k = 1; k <= rows; ++k) {
    table.at(k, kEnergy) = std::round(energy(random) * 1e4) / 1e4;
    table.at(k, kOscillator) = strength(random);
    table.at(k, kRotatory) = rotatory(random);
  }
  return table;
}
