// A growable byte buffer on malloc/realloc. The wire encoders write through
// it instead of std::string or std::vector: in an unoptimised build (the
// default for a proc-macro crate) every container call stays a call, and
// writing a token took dozens of them. Here a byte is a store and a bounds
// check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "syntax/raw_buffer.h"
#include "syntax/str.h"

namespace tarnvec {

// Stores `value` little-endian at `p` and returns the byte after it. On a
// little-endian host that is a plain copy, which compilers inline even
// unoptimised, where the four shifted stores cost about 25 instructions.
inline std::uint8_t* put_u32(std::uint8_t* p, std::uint32_t value) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(p, &value, 4);
#else
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
  p[3] = static_cast<std::uint8_t>(value >> 24);
#endif
  return p + 4;
}

class ByteWriter {
 public:
  ByteWriter() = default;
  ByteWriter(const ByteWriter&) = delete;
  ByteWriter& operator=(const ByteWriter&) = delete;
  ~ByteWriter() { std::free(data_); }

  std::size_t size() const { return size_; }
  const std::uint8_t* data() const { return data_; }

  void reserve(std::size_t capacity) {
    if (capacity > capacity_) grow_to(capacity);
  }

  // Room for `count` more bytes, to be written through the pointer
  // returned: one call and one capacity check for a whole record or run.
  std::uint8_t* claim(std::size_t count) {
    if (capacity_ - size_ < count) grow_to(size_ + count);
    std::uint8_t* p = data_ + size_;
    size_ += count;
    return p;
  }

  void u8(std::uint8_t value) {
    if (size_ == capacity_) grow_to(size_ + 1);
    data_[size_++] = value;
  }

  void u32(std::uint32_t value) {
    if (capacity_ - size_ < 4) grow_to(size_ + 4);
    put_u32(data_ + size_, value);
    size_ += 4;
  }

  void bytes(Str text) {
    // Read once: each of Str's accessors is a call in an unoptimised build.
    const std::size_t count = text.size();
    if (count == 0) return;
    if (capacity_ - size_ < count) grow_to(size_ + count);
    std::memcpy(data_ + size_, text.data(), count);
    size_ += count;
  }

  // Hands the malloc'd buffer (null if nothing was ever written) to the
  // caller, who frees it with std::free.
  std::uint8_t* release() {
    std::uint8_t* data = data_;
    data_ = nullptr;
    size_ = capacity_ = 0;
    return data;
  }

 private:
  void grow_to(std::size_t needed) {
    data_ = static_cast<std::uint8_t*>(
        grow_raw_buffer(data_, capacity_, needed, 1, 256));
  }

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tarnvec
