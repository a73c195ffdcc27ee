#include "sort.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <span>
#include <utility>

#include "records.h"

namespace korvante {

namespace {

void swap_rows(Results& table, std::int32_t a, std::int32_t b) {
  for (int c = 1; c <= kColumns; ++c) std::swap(table.at(a, c), table.at(b, c));
}

// Marks on positions 0..size-1: prefix counts and the search by rank, each
// in O(log size).
class Fenwick {
 public:
  explicit Fenwick(std::size_t size) : tree_(size + 1, 0) {}

  static Fenwick all_marked(std::size_t size) {
    Fenwick marks(size);
    for (std::size_t i = 1; i <= size; ++i) marks.tree_[i] = static_cast<std::int32_t>(lowest_bit(i));
    return marks;
  }

  void add(std::size_t position, std::int32_t delta) {
    for (std::size_t i = position + 1; i < tree_.size(); i += lowest_bit(i)) tree_[i] += delta;
  }

  // Marks on the positions below `end`.
  std::int32_t count_below(std::size_t end) const {
    std::int32_t count = 0;
    for (std::size_t i = end; i > 0; i -= lowest_bit(i)) count += tree_[i];
    return count;
  }

  // The position of the mark of rank `rank`, 0 for the lowest; it must exist.
  std::size_t position_of_rank(std::int32_t rank) const {
    // Climb to the longest prefix holding at most `rank` marks; the wanted
    // mark is the one just after it.
    std::size_t prefix = 0;
    for (std::size_t step = std::bit_floor(tree_.size() - 1); step > 0; step >>= 1) {
      const std::size_t next = prefix + step;
      if (next < tree_.size() && tree_[next] <= rank) {
        prefix = next;
        rank -= tree_[next];
      }
    }
    return prefix;
  }

 private:
  static std::size_t lowest_bit(std::size_t i) { return i & (~i + 1); }
  std::vector<std::int32_t> tree_;
};

// Appends the rows of one energy, given by their input positions in
// ascending order, in the order in which the exchange sort leaves them.
//
// Following the rows of this energy or lower in input order, the rows of
// this energy form a queue: each joins at the back, and each lower row met
// while the queue is not empty moves its front to its back. The end queue is
// their sorted order. The queue is kept as a cycle of ranks with a moving
// front, so that every row's final place follows from its rank at insertion.
// `lower` marks the input positions of all rows of lower energy.
void append_group(std::span<const std::int32_t> positions, const Fenwick& lower, std::size_t rows,
                  std::vector<std::int32_t>& order) {
  const std::size_t size = positions.size();
  if (size == 1) {
    order.push_back(positions[0]);
    return;
  }
  std::vector<std::int32_t> rank(size);
  std::size_t front = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const auto here = static_cast<std::size_t>(positions[i]);
    const std::size_t next = i + 1 < size ? static_cast<std::size_t>(positions[i + 1]) : rows;
    const auto lower_between = static_cast<std::size_t>(lower.count_below(next) - lower.count_below(here + 1));
    // Joining just before the front is joining at the back; the old front
    // moves one rank up, unless the queue was empty.
    rank[i] = static_cast<std::int32_t>(front);
    if (i > 0) ++front;
    front = (front + lower_between) % (i + 1);
  }
  // Replay the insertions backwards: each row takes the free slot of its rank.
  Fenwick free = Fenwick::all_marked(size);
  std::vector<std::int32_t> cycle(size);
  for (std::size_t i = size; i-- > 0;) {
    const std::size_t slot = free.position_of_rank(rank[i]);
    cycle[slot] = positions[i];
    free.add(slot, -1);
  }
  for (std::size_t j = 0; j < size; ++j) order.push_back(cycle[(front + j) % size]);
}

// The exchange sort's order of NaN-free energies: entry s is the input
// position of the row that ends in place s. Equal means equal under ==, so
// -0.0 and +0.0 are one energy.
std::vector<std::int32_t> exchange_order(const std::vector<double>& energy) {
  struct Row {
    double energy;
    std::int32_t position;
  };
  const std::size_t rows = energy.size();
  std::vector<Row> by_energy(rows);
  for (std::size_t k = 0; k < rows; ++k) by_energy[k] = {energy[k], static_cast<std::int32_t>(k)};
  std::sort(by_energy.begin(), by_energy.end(), [](const Row& a, const Row& b) {
    if (a.energy < b.energy) return true;
    if (b.energy < a.energy) return false;
    return a.position < b.position;
  });

  std::vector<std::int32_t> order;
  order.reserve(rows);
  std::vector<std::int32_t> group;
  Fenwick lower(rows);
  for (std::size_t first = 0; first < rows;) {
    group.clear();
    std::size_t last = first;
    for (; last < rows && by_energy[last].energy == by_energy[first].energy; ++last) {
      group.push_back(by_energy[last].position);
    }
    append_group(group, lower, rows, order);
    for (const std::int32_t position : group) lower.add(static_cast<std::size_t>(position), 1);
    first = last;
  }
  return order;
}

}  // namespace

void exchange_sort(Results& table) {
  const std::int32_t np = table.rows();
  for (std::int32_t i = 2; i <= np; ++i) {
    double key = table.at(i - 1, kEnergy);
    for (std::int32_t j = i; j <= np; ++j) {
      if (key > table.at(j, kEnergy)) {
        swap_rows(table, i - 1, j);
        key = table.at(i - 1, kEnergy);
      }
    }
  }
}

void sort_by_energy(Results& table) {
  const std::int32_t np = table.rows();
  if (np < 2) return;
  // Every comparison with a NaN is false, so the exchange sort never moves a
  // NaN row, and the other rows sort among the remaining places as if the
  // NaN rows were not there.
  const double* energy = table.column(kEnergy);
  std::vector<std::int32_t> places;
  std::vector<double> comparable;
  for (std::int32_t k = 0; k < np; ++k) {
    if (std::isnan(energy[k])) continue;
    places.push_back(k);
    comparable.push_back(energy[k]);
  }
  const std::vector<std::int32_t> order = exchange_order(comparable);

  std::vector<double> moved(places.size());
  for (int c = 1; c <= kColumns; ++c) {
    double* column = table.column(c);
    for (std::size_t s = 0; s < places.size(); ++s) moved[s] = column[places[static_cast<std::size_t>(order[s])]];
    for (std::size_t s = 0; s < places.size(); ++s) column[places[s]] = moved[s];
  }
}

std::optional<std::int32_t> first_disorder(const Results& table) {
  for (std::int32_t v = 2; v <= table.rows(); ++v) {
    if (!(table.at(v, kEnergy) >= table.at(v - 1, kEnergy))) return v;
  }
  return std::nullopt;
}

std::vector<std::string> sorting_error_dump(const Results& table, const OutputStyle& style) {
  std::vector<FreeItem> energies;
  energies.reserve(static_cast<std::size_t>(table.rows()));
  for (std::int32_t k = 1; k <= table.rows(); ++k) energies.emplace_back(table.at(k, kEnergy));
  return free_format_records(energies, style);
}

}  // namespace korvante
