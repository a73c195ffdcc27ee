#include "sort.h"

#include <algorithm>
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

// Places the rows of one energy, given by their input positions in
// ascending order, in the order in which the exchange sort leaves them;
// lower_after[i] counts the rows of lower energy between positions[i] and
// the next row of this energy (or the end of the table).
//
// Following the rows of this energy or lower in input order, the rows of
// this energy form a queue: each joins at the back, and each lower row met
// while the queue is not empty moves its front to its back. The end queue is
// their sorted order. The queue is kept as a cycle of ranks with a moving
// front, so that every row's final place follows from its rank at insertion.
void order_group(std::span<std::int32_t> positions, std::span<const std::int32_t> lower_after) {
  const std::size_t size = positions.size();
  if (size == 1) return;
  std::vector<std::int32_t> rank(size);
  std::size_t front = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // Joining just before the front is joining at the back; the old front
    // moves one rank up, unless the queue was empty.
    rank[i] = static_cast<std::int32_t>(front);
    if (i > 0) ++front;
    front = (front + static_cast<std::size_t>(lower_after[i])) % (i + 1);
  }
  // Replay the insertions backwards: each row takes the free slot of its rank.
  Fenwick free = Fenwick::all_marked(size);
  std::vector<std::int32_t> cycle(size);
  for (std::size_t i = size; i-- > 0;) {
    const std::size_t slot = free.position_of_rank(rank[i]);
    cycle[slot] = positions[i];
    free.add(slot, -1);
  }
  for (std::size_t j = 0; j < size; ++j) positions[j] = cycle[(front + j) % size];
}

// The exchange sort's order of the rows whose energy is not a NaN: entry s is
// the input position of the row that ends in the s-th such place. Equal means
// equal under ==, so -0.0 and +0.0 are one energy. Four bytes a row, and four
// more while it runs, besides the groups of equal energies.
std::vector<std::int32_t> exchange_order(const double* energy, std::int32_t rows) {
  std::vector<std::int32_t> order;
  for (std::int32_t k = 0; k < rows; ++k) {
    if (!std::isnan(energy[k])) order.push_back(k);
  }
  // Ascending energy; equal energies in input order.
  std::stable_sort(order.begin(), order.end(), [energy](std::int32_t a, std::int32_t b) { return energy[a] < energy[b]; });

  // below[k]: first the rank of row k's energy among the distinct energies,
  // then the count of rows of lower energy before position k.
  std::vector<std::int32_t> below(static_cast<std::size_t>(rows), 0);
  std::int32_t energies = 0;
  for (std::size_t s = 0; s < order.size(); ++s) {
    if (s > 0 && energy[order[s]] != energy[order[s - 1]]) ++energies;
    below[static_cast<std::size_t>(order[s])] = energies;
  }
  Fenwick seen(static_cast<std::size_t>(energies) + 1);
  for (std::int32_t k = 0; k < rows; ++k) {
    if (std::isnan(energy[k])) continue;
    const auto rank = static_cast<std::size_t>(below[static_cast<std::size_t>(k)]);
    below[static_cast<std::size_t>(k)] = seen.count_below(rank);
    seen.add(rank, 1);
  }
  seen = Fenwick(0);

  std::vector<std::int32_t> lower_after;
  for (std::size_t first = 0; first < order.size();) {
    std::size_t last = first + 1;
    while (last < order.size() && energy[order[last]] == energy[order[first]]) ++last;
    lower_after.clear();
    for (std::size_t s = first; s < last; ++s) {
      const std::int32_t here = below[static_cast<std::size_t>(order[s])];
      // All rows of the groups before this one are lower.
      const std::int32_t next = s + 1 < last ? below[static_cast<std::size_t>(order[s + 1])] : static_cast<std::int32_t>(first);
      lower_after.push_back(next - here);
    }
    order_group(std::span(order).subspan(first, last - first), lower_after);
    first = last;
  }
  return order;
}

// Moves whole rows: row k takes the row at source[k], for a permutation
// `source`, cycle by cycle through one row of temporary values. Columns that
// the listing never fills hold only zeros: they stay as they are, so that
// their pages are never touched.
void permute_rows(Results& table, std::vector<std::int32_t>& source) {
  std::vector<double*> columns;
  const auto rows = static_cast<std::size_t>(table.rows());
  for (int c = 1; c <= kColumns; ++c) {
    if (table.column_in_use(c)) columns.push_back(table.column(c));
  }
  std::vector<double> temp(columns.size());
  // A visited row's entry is marked by setting it to its complement.
  for (std::size_t start = 0; start < rows; ++start) {
    if (source[start] < 0 || static_cast<std::size_t>(source[start]) == start) continue;
    for (std::size_t c = 0; c < columns.size(); ++c) temp[c] = columns[c][start];
    std::size_t at = start;
    while (static_cast<std::size_t>(source[at]) != start) {
      const auto from = static_cast<std::size_t>(source[at]);
      for (double* column : columns) column[at] = column[from];
      source[at] = ~source[at];
      at = from;
    }
    for (std::size_t c = 0; c < columns.size(); ++c) columns[c][at] = temp[c];
    source[at] = ~source[at];
  }
}

}  // namespace

void exchange_sort(Results& table) {
  // Row p, the i - 1 of the exchange sort, against rows j = p + 1 .. NP. The
  // counters end below NP, so that none steps past the 32-bit range.
  const std::int32_t np = table.rows();
  for (std::int32_t p = 1; p < np; ++p) {
    double key = table.at(p, kEnergy);
    for (std::int32_t k = p; k < np; ++k) {
      const std::int32_t j = k + 1;
      if (key > table.at(j, kEnergy)) {
        swap_rows(table, p, j);
        key = table.at(p, kEnergy);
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
  std::vector<std::int32_t> source = exchange_order(energy, np);
  // Spread the order over all rows in place, from the back: NaN rows keep
  // their own; the entry read is never after the one written.
  std::size_t placed = source.size();
  source.resize(static_cast<std::size_t>(np));
  for (std::int32_t k = np; k-- > 0;) {
    source[static_cast<std::size_t>(k)] = std::isnan(energy[k]) ? k : source[--placed];
  }
  permute_rows(table, source);
}

std::optional<std::int32_t> first_disorder(const Results& table) {
  const double* energy = table.column(kEnergy);
  const auto rows = static_cast<std::size_t>(table.rows());
  for (std::size_t k = 1; k < rows; ++k) {
    if (!(energy[k] >= energy[k - 1])) return static_cast<std::int32_t>(k + 1);
  }
  return std::nullopt;
}

std::vector<std::string> sorting_error_dump(const Results& table, const OutputStyle& style) {
  std::vector<FreeItem> energies;
  const auto rows = static_cast<std::size_t>(table.rows());
  energies.reserve(rows);
  for (const double energy : std::span(table.column(kEnergy), rows)) energies.emplace_back(energy);
  return free_format_records(energies, style);
}

}  // namespace korvante
