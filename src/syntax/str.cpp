/*
 * Implements the out-of-line parts of the string types: substring search and ordering for views,
 * and storage management for the owning string. Text of up to 15 bytes sits inside the object, and
 * longer text moves to a malloc'd block with one extra byte for the NUL. The heap capacity shares
 * its bytes with the inline buffer, so growing code copies the old text out before it records the
 * new capacity.
 */
#include "syntax/str.h"

#include <cstdlib>
#include <new>

namespace tarnvec {
namespace {

// A block for `capacity` bytes and the terminating NUL.
char* allocate(std::size_t capacity) {
  // The bound keeps `capacity + 1` from wrapping, and also lets a stored capacity be doubled later
  // without overflow.
  if (capacity >= static_cast<std::size_t>(-1) / 2) throw std::bad_alloc();
  void* block = std::malloc(capacity + 1);
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<char*>(block);
}

}  // namespace

std::size_t Str::find(Str needle, std::size_t pos) const {
  // Subtracting only after `pos` is known to be in range keeps `size_ - pos` from wrapping.
  if (pos > size_ || needle.size_ > size_ - pos) return npos;
  if (needle.size_ == 0) return pos;
  const char first = needle.data_[0];
  // Last start at which the needle still fits: for 5 bytes and a needle of 2, offset 3.
  const char* last = data_ + size_ - needle.size_;
  for (const char* at = data_ + pos; at <= last; ++at) {
    at = static_cast<const char*>(std::memchr(at, first, last - at + 1));
    if (at == nullptr) return npos;
    if (std::memcmp(at + 1, needle.data_ + 1, needle.size_ - 1) == 0) {
      return at - data_;
    }
  }
  return npos;
}

bool operator<(Str a, Str b) {
  std::size_t common = a.size() < b.size() ? a.size() : b.size();
  // An empty view may hold a null pointer, which must not reach memcmp.
  int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  return order < 0 || (order == 0 && a.size() < b.size());
}

void String::init(const char* data, std::size_t size) {
  if (size <= kLocal) {
    data_ = local_;
  } else {
    data_ = allocate(size);
    heap_capacity_ = size;
  }
  if (size != 0) std::memcpy(data_, data, size);
  data_[size] = '\0';
  size_ = size;
}

void String::assign(const char* data, std::size_t size) {
  if (size <= capacity()) {
    // The text may be part of this string.
    if (size != 0) std::memmove(data_, data, size);
  } else {
    // Allocated before the old block is freed, so a throw leaves the string as it was.
    char* grown = allocate(size);
    std::memcpy(grown, data, size);
    if (data_ != local_) std::free(data_);
    data_ = grown;
    heap_capacity_ = size;
  }
  data_[size] = '\0';
  size_ = size;
}

// Moves to a block of at least twice the capacity, copying the appended text
// before the old buffer is freed, since it may lie in it.
void String::grow_and_append(const char* data, std::size_t size) {
  if (size > static_cast<std::size_t>(-1) / 2 - size_) throw std::bad_alloc();
  std::size_t needed = size_ + size;
  std::size_t capacity = this->capacity() * 2;
  // A full inline string of 15 gaining 1 byte gets 30; gaining 40, it gets 55.
  if (capacity < needed) capacity = needed;
  char* grown = allocate(capacity);
  std::memcpy(grown, data_, size_);
  std::memcpy(grown + size_, data, size);
  if (data_ != local_) std::free(data_);
  data_ = grown;
  heap_capacity_ = capacity;
  size_ = needed;
  data_[size_] = '\0';
}

void String::reserve(std::size_t capacity) {
  if (capacity <= this->capacity()) return;
  char* grown = allocate(capacity);
  // The extra byte carries the NUL along.
  std::memcpy(grown, data_, size_ + 1);
  if (data_ != local_) std::free(data_);
  data_ = grown;
  heap_capacity_ = capacity;
}

void String::resize(std::size_t size, char fill) {
  if (size > size_) {
    reserve(size);
    std::memset(data_ + size_, fill, size - size_);
  }
  size_ = size;
  data_[size_] = '\0';
}

void String::append_decimal(std::uint64_t value) {
  // The largest 64-bit value has 20 digits. They are filled from the back: 407 puts 7, 0, 4 at
  // indexes 19, 18, 17, and the append starts at 17.
  char digits[20];
  std::size_t count = 0;
  do {
    digits[sizeof digits - ++count] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  append(digits + sizeof digits - count, count);
}

String operator+(Str a, Str b) {
  String out;
  out.reserve(a.size() + b.size());
  out.append(a.data(), a.size());
  out.append(b.data(), b.size());
  return out;
}

String operator+(Str a, char b) {
  String out;
  out.reserve(a.size() + 1);
  out.append(a.data(), a.size());
  out.push_back(b);
  return out;
}

String operator+(char a, Str b) {
  String out;
  out.reserve(1 + b.size());
  out.push_back(a);
  out.append(b.data(), b.size());
  return out;
}

String decimal(std::uint64_t value) {
  String out;
  out.append_decimal(value);
  return out;
}

}  // namespace tarnvec
