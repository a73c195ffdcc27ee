#pragma once
// The excitation table RESULTS: NP rows of 9 doubles, stored column after
// column, zero-filled, allocated once at its final size.

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace korvante {

inline constexpr int kColumns = 9;
// Column numbers as the listing names them.
inline constexpr int kEnergy = 1;
inline constexpr int kOscillator = 2;
inline constexpr int kRotatory = 6;

class Results {
 public:
  // The most rows whose size in bytes, 72 a row, fits in 32 bits.
  static constexpr std::int32_t kMaxRows32 = 59652323;
  static std::uint64_t bytes_for(std::int32_t np) { return static_cast<std::uint64_t>(np) * 8 * kColumns; }

  Results() = default;
  // Allocates `np` zero-filled rows (np >= 1); false when the memory cannot be had.
  bool allocate(std::int32_t np);
  void release() { data_.reset(); }

  std::int32_t rows() const { return rows_; }

  // The columns that the listing fills; the others hold zeros throughout.
  // All columns count as in use until a listing says otherwise.
  void use_only_columns(std::initializer_list<int> columns) {
    in_use_ = 0;
    for (const int c : columns) in_use_ |= 1u << c;
  }
  bool column_in_use(int c) const { return (in_use_ >> c & 1u) != 0; }

  // Row k from 1 to rows(), column c from 1 to 9.
  double& at(std::int32_t k, int c) { return data_[index(k, c)]; }
  double at(std::int32_t k, int c) const { return data_[index(k, c)]; }
  // Column c as a contiguous array of rows() values, row 1 first.
  double* column(int c) { return data_.get() + index(1, c); }
  const double* column(int c) const { return data_.get() + index(1, c); }

 private:
  std::size_t index(std::int32_t k, int c) const {
    return static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(rows_);
  }
  struct Free {
    void operator()(double* p) const { std::free(p); }
  };
  std::unique_ptr<double[], Free> data_;
  std::int32_t rows_ = 0;
  unsigned in_use_ = ~0u;
};

}  // namespace korvante
