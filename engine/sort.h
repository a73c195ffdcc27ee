#pragma once
// The sort of the excitation table by energy and the order check after it.
// Whole rows move: all nine columns of a row travel together.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "edition.h"
#include "table.h"

namespace korvante {

// The exchange sort: for i = 2..NP, row i-1 takes, by swaps with the rows
// after it, the lowest energy left. Not stable: rows of equal energy can end
// reversed. O(NP^2); kept as the reference for sort_by_energy.
void exchange_sort(Results& table);

// The very order that exchange_sort leaves, in O(NP log NP).
void sort_by_energy(Results& table);

// The first row v >= 2 whose energy is below that of row v-1, or where
// either of the two is NaN; nothing when the table is in order.
std::optional<std::int32_t> first_disorder(const Results& table);

// The lines of the sorting-error dump for standard error: one free-format
// write of every energy in row order. The message that follows it is the
// fatal-error path's.
std::vector<std::string> sorting_error_dump(const Results& table, const OutputStyle& style);

}  // namespace korvante
