/*
 * Tests exchange_sort and sort_by_energy, which reorder a Results table by its energy column, and
 * first_disorder together with sorting_error_dump, which find and print an order failure. table_of
 * gives every row markers of the form 10 × k + c, so row_order can recover each row's input number
 * after a sort and flag rows whose columns were split. Most tests run both sorts through kSorts;
 * they cover ties, infinities and NaN rows. Random tables drawn from small value pools then
 * require sort_by_energy to leave exactly the same bits as exchange_sort. Rows and columns are
 * numbered from 1.
 */
#include "sort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "edition.h"
#include "table.h"

namespace korvante {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A table of the given energies; row k (from 1) carries the marker 10 * k + c
// in every other column c, so that a row can be recognised wherever it ends.
Results table_of(const std::vector<double>& energies) {
  Results table;
  // A failed allocation is recorded as a test failure, and the table is still returned.
  EXPECT_TRUE(table.allocate(static_cast<std::int32_t>(energies.size())));
  for (std::int32_t k = 1; k <= table.rows(); ++k) {
    table.at(k, kEnergy) = energies[static_cast<std::size_t>(k - 1)];
    // Row 3, for example, holds 32, 33, … in columns 2 onward.
    for (int c = 2; c <= kColumns; ++c) table.at(k, c) = 10.0 * k + c;
  }
  return table;
}

// The input row numbers in the order in which the rows now stand; each row
// must be whole: all its markers together.
std::vector<std::int32_t> row_order(const Results& table) {
  std::vector<std::int32_t> order;
  for (std::int32_t k = 1; k <= table.rows(); ++k) {
    // Column 2 of input row 3 holds 32, giving 30. Every other column c must also give 30 after
    // subtracting c, or the row was put together from parts of different rows.
    const double marker = table.at(k, 2) - 2.0;
    for (int c = 3; c <= kColumns; ++c) EXPECT_EQ(table.at(k, c) - c, marker) << "row " << k << " torn apart";
    // 30 / 10 gives back row number 3.
    order.push_back(static_cast<std::int32_t>(marker / 10.0));
  }
  return order;
}

bool same_bits(const Results& a, const Results& b) {
  if (a.rows() != b.rows()) return false;
  const auto bytes = static_cast<std::size_t>(a.rows()) * kColumns * sizeof(double);
  // Compares all rows × kColumns doubles from column 1 as raw bytes. Unlike ==, this tells -0.0
  // from 0.0 and compares NaN rows by their bits.
  return std::memcmp(a.column(1), b.column(1), bytes) == 0;
}

using SortFunction = void (*)(Results&);
// Runs each behavioural test against both sorts, labelled by name.
const std::vector<std::pair<const char*, SortFunction>> kSorts = {{"exchange_sort", exchange_sort},
                                                                 {"sort_by_energy", sort_by_energy}};

TEST(Sort, MovesWholeRowsIntoAscendingOrder) {
  struct Case {
    std::vector<double> energies;
    std::vector<std::int32_t> rows_after;
  };
  // rows_after lists input row numbers from top to bottom: energies 3, 1, 2 sort to rows 2, 3, 1.
  const std::vector<Case> cases = {
      {{3.0, 1.0, 2.0}, {2, 3, 1}},
      {{3.0, 2.0, 1.0}, {3, 2, 1}},
      // Rows A, B, C of energies 2, 2, 1 end as C, B, A.
      {{2.0, 2.0, 1.0}, {3, 2, 1}},
      // Already in order, equal energies included: nothing moves.
      {{1.0, 2.0, 2.0, 3.0}, {1, 2, 3, 4}},
      {{-kInf, -kInf, 0.0, kInf, kInf}, {1, 2, 3, 4, 5}},
      {{5.0}, {1}},
  };
  for (const auto& [name, sort] : kSorts) {
    for (const Case& c : cases) {
      Results table = table_of(c.energies);
      sort(table);
      EXPECT_EQ(row_order(table), c.rows_after) << name << ", first energy " << c.energies[0];
      // An empty result from first_disorder means that no row is found out of order.
      EXPECT_FALSE(first_disorder(table)) << name;
    }
  }
}

TEST(Sort, InfinitiesGoToTheEnds) {
  for (const auto& [name, sort] : kSorts) {
    Results table = table_of({kInf, 1.0, -kInf, kInf, -kInf});
    sort(table);
    const std::vector<double> energies(table.column(kEnergy), table.column(kEnergy) + table.rows());
    EXPECT_EQ(energies, (std::vector<double>{-kInf, -kInf, 1.0, kInf, kInf})) << name;
    EXPECT_FALSE(first_disorder(table)) << name;
  }
}

TEST(Sort, NaNRowsStayInPlace) {
  for (const auto& [name, sort] : kSorts) {
    Results table = table_of({3.0, kNaN, 1.0, 2.0, kNaN});
    sort(table);
    // Rows 2 and 5 hold NaN and stay in positions 2 and 5, while rows 3, 4, 1 take the remaining
    // positions in ascending order.
    EXPECT_EQ(row_order(table), (std::vector<std::int32_t>{3, 2, 4, 1, 5})) << name;
  }
}

TEST(OrderCheck, FindsTheFirstRowOutOfOrder) {
  struct Case {
    std::vector<double> energies;
    std::optional<std::int32_t> disorder;
  };
  // disorder is the 1-based row whose energy fails the comparison with the row above it. In 1, 3,
  // 2, 0 that is row 3. A NaN fails any comparison, and -0.0 and 0.0 compare equal.
  const std::vector<Case> cases = {
      {{1.0}, std::nullopt},
      {{kNaN}, std::nullopt},  // one row: nothing is compared
      {{1.0, 1.0, 2.0}, std::nullopt},
      {{-0.0, 0.0, -0.0}, std::nullopt},
      {{1.0, 3.0, 2.0, 0.0}, 3},
      {{kNaN, 1.0}, 2},
      {{1.0, 2.0, kNaN}, 3},
      {{kInf, kInf}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_disorder(table_of(c.energies)), c.disorder) << "energies from " << c.energies[0];
  }
}

TEST(OrderCheck, DumpHoldsEveryEnergyThreeFieldsALine) {
  const Results table = table_of({1.0, 2.0, 3.0, 4.0});
  // Three 24-column fields fill a line, so four energies give a full line and a line with one
  // field.
  const std::vector<std::string> lines = sorting_error_dump(table, kKorvante3.output);
  const std::vector<std::string> expected = {
      "   1.00000000000000        2.00000000000000        3.00000000000000     ",
      "   4.00000000000000     ",
  };
  EXPECT_EQ(lines, expected);
}

TEST(OrderCheck, DumpWritesANaNAsItsWord) {
  const std::vector<std::string> lines = sorting_error_dump(table_of({kNaN}), kKorvante3.output);
  // A NaN is written as its word, padded to the same 24 columns.
  EXPECT_EQ(lines, std::vector<std::string>{" NaN" + std::string(20, ' ')});
}

// sort_by_energy must leave exactly the exchange sort's order, bit for bit,
// on tables with many ties, both zeros as one energy, and infinities.
void expect_same_as_exchange_sort(std::mt19937_64& random, std::int32_t min_rows, std::int32_t max_rows,
                                  const std::vector<double>& pool, int tables) {
  std::uniform_int_distribution<std::int32_t> row_count(min_rows, max_rows);
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  for (int t = 0; t < tables; ++t) {
    std::vector<double> energies(static_cast<std::size_t>(row_count(random)));
    for (double& e : energies) e = pool[pick(random)];
    Results reference = table_of(energies);
    Results fast = table_of(energies);
    exchange_sort(reference);
    sort_by_energy(fast);
    // Bitwise equality, not row_order, so that the order of -0.0 and 0.0 rows and the placement of
    // NaN rows must also match.
    ASSERT_TRUE(same_bits(reference, fast)) << "table " << t << " of " << energies.size() << " rows";
  }
}

TEST(SortByEnergy, LeavesTheExchangeSortOrder) {
  // A fixed seed draws the same tables on every run, so any failure can be reproduced.
  std::mt19937_64 random(20240611);
  const std::vector<double> few = {1.0, 2.0, 3.0};
  // -0.0 and 0.0 compare equal, so only the bitwise check shows which of the tied rows comes
  // first.
  const std::vector<double> zeros = {-0.0, 0.0, 0.5, -0.5, -kInf, kInf};
  std::vector<double> many;
  for (int i = 0; i < 40; ++i) many.push_back(0.25 * i);
  // Many small tables, then fewer large ones; three values in up to 3000 rows give long runs of
  // ties.
  expect_same_as_exchange_sort(random, 1, 12, few, 2000);
  expect_same_as_exchange_sort(random, 1, 300, few, 100);
  expect_same_as_exchange_sort(random, 1, 300, zeros, 100);
  expect_same_as_exchange_sort(random, 1, 500, many, 100);
  expect_same_as_exchange_sort(random, 2500, 3000, few, 2);
  expect_same_as_exchange_sort(random, 2500, 3000, many, 2);
}

TEST(SortByEnergy, LeavesTheExchangeSortOrderAroundNaN) {
  std::mt19937_64 random(7);
  // NaN mixed with both zeros tests whether NaN rows stay in place and whether the zeros keep
  // their order.
  expect_same_as_exchange_sort(random, 1, 60, {kNaN, 1.0, 2.0, -0.0, 0.0}, 500);
}

}  // namespace
}  // namespace korvante
