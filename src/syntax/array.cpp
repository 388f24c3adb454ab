/*
 * Grows, hands over and frees an untyped malloc block for arrays; elements are moved by the
 * caller's `relocate`, and no element is destroyed here.
 */
#include "syntax/array.h"

#include <cstdlib>

namespace tarnvec {

ArrayStorage::~ArrayStorage() { free_storage(); }

void ArrayStorage::reserve_slots(std::size_t needed, std::size_t element,
                                 Relocate relocate) {
  if (needed <= capacity_) return;
  // From capacity 4, needing 5 slots gives 8, while needing 20 gives 20.
  std::size_t capacity = capacity_ * 2;
  if (capacity < needed) capacity = needed;
  if (capacity < 4) capacity = 4;
  if (capacity > static_cast<std::size_t>(-1) / element) {
    throw std::bad_alloc();
  }
  void* grown = std::malloc(capacity * element);
  if (grown == nullptr) throw std::bad_alloc();
  if (size_ > 0) relocate(grown, data_, size_);
  std::free(data_);
  data_ = grown;
  capacity_ = capacity;
}

// The old `data_` is overwritten without being freed, so release it first.
void ArrayStorage::take(ArrayStorage& other) noexcept {
  data_ = other.data_;
  size_ = other.size_;
  capacity_ = other.capacity_;
  other.data_ = nullptr;
  other.size_ = 0;
  other.capacity_ = 0;
}

void ArrayStorage::free_storage() noexcept {
  std::free(data_);
  data_ = nullptr;
  capacity_ = 0;
}

}  // namespace tarnvec
