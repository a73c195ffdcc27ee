#include "table.h"

namespace korvante {

bool Results::allocate(std::int32_t np) {
  // calloc: the zero fill comes with the allocation, and a failure is a null.
  void* block = std::calloc(static_cast<std::size_t>(np) * kColumns, sizeof(double));
  if (block == nullptr) return false;
  data_.reset(static_cast<double*>(block));
  rows_ = np;
  return true;
}

}  // namespace korvante
