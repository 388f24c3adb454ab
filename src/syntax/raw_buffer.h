// Growth of the malloc'd arrays that the hot paths use instead of
// std::vector: there, every container call stays a call in an unoptimised
// build, and each element type would be one more template instantiation to
// compile.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace tarnvec {

// Grows `data` (an array of `capacity` elements of `element` bytes, or null)
// to hold at least `needed`, doubling and starting at `minimum` elements.
// Throws std::bad_alloc when memory runs out; the old array is then kept.
inline void* grow_raw_buffer(void* data, std::size_t& capacity,
                             std::size_t needed, std::size_t element,
                             std::size_t minimum) {
  std::size_t grown_capacity = capacity * 2;
  if (grown_capacity < needed) grown_capacity = needed;
  if (grown_capacity < minimum) grown_capacity = minimum;
  if (grown_capacity > static_cast<std::size_t>(-1) / element) {
    throw std::bad_alloc();
  }
  void* grown = std::realloc(data, grown_capacity * element);
  if (grown == nullptr) throw std::bad_alloc();
  capacity = grown_capacity;
  return grown;
}

}  // namespace tarnvec
