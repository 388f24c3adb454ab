// The engine's strings, used instead of <string> and <string_view>: those
// headers alone were about half of the compile time of each batch of the
// engine, and their layers of calls stay calls in an unoptimised build.
//
// `Str` is a view of bytes it does not own; `String` owns a growable,
// NUL-terminated buffer, short texts inline. Both convert to the standard
// string types (anything with a `traits_type`), and both are built from
// anything with `data()` and `size()`, so code outside the engine can keep
// its std::string without this header including it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "syntax/always_inline.h"
#include "syntax/moves.h"

namespace tarnvec {

class Str {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  constexpr Str() = default;
  TARNVEC_ALWAYS_INLINE constexpr Str(const char* data, std::size_t size)
      : data_(data), size_(size) {}
  constexpr Str(const char* text)  // NOLINT: implicit
      : data_(text), size_(__builtin_strlen(text)) {}
  template <class S>
  requires requires(const S& s) {
    static_cast<const char*>(s.data());
    static_cast<std::size_t>(s.size());
  }
  TARNVEC_ALWAYS_INLINE constexpr Str(const S& s)  // NOLINT: implicit
      : data_(s.data()), size_(s.size()) {}

  // To std::string or std::string_view, for code outside the engine.
  template <class S>
  requires requires { typename S::traits_type; }
  operator S() const {  // NOLINT: implicit
    return S(data_, size_);
  }

  TARNVEC_ALWAYS_INLINE constexpr const char* data() const { return data_; }
  TARNVEC_ALWAYS_INLINE constexpr std::size_t size() const { return size_; }
  TARNVEC_ALWAYS_INLINE constexpr bool empty() const { return size_ == 0; }
  TARNVEC_ALWAYS_INLINE constexpr const char* begin() const { return data_; }
  TARNVEC_ALWAYS_INLINE constexpr const char* end() const {
    return data_ + size_;
  }
  TARNVEC_ALWAYS_INLINE constexpr char operator[](std::size_t i) const {
    return data_[i];
  }
  TARNVEC_ALWAYS_INLINE constexpr char front() const { return data_[0]; }
  TARNVEC_ALWAYS_INLINE constexpr char back() const { return data_[size_ - 1]; }

  // The bytes from `pos` (at most the size), at most `count` of them.
  constexpr Str substr(std::size_t pos, std::size_t count = npos) const {
    if (pos > size_) pos = size_;
    if (count > size_ - pos) count = size_ - pos;
    return Str(data_ + pos, count);
  }
  void remove_prefix(std::size_t count) {
    data_ += count;
    size_ -= count;
  }
  void remove_suffix(std::size_t count) { size_ -= count; }

  bool starts_with(Str prefix) const {
    return prefix.size_ <= size_ &&
           (prefix.size_ == 0 ||
            std::memcmp(data_, prefix.data_, prefix.size_) == 0);
  }
  bool starts_with(char c) const { return size_ != 0 && data_[0] == c; }
  bool ends_with(Str suffix) const {
    return suffix.size_ <= size_ &&
           (suffix.size_ == 0 || std::memcmp(data_ + size_ - suffix.size_,
                                             suffix.data_, suffix.size_) == 0);
  }
  bool ends_with(char c) const { return size_ != 0 && data_[size_ - 1] == c; }

  // The first position at or after `pos` of `c` or `needle`, or npos.
  std::size_t find(char c, std::size_t pos = 0) const {
    if (pos >= size_) return npos;
    const void* at = std::memchr(data_ + pos, c, size_ - pos);
    return at ? static_cast<const char*>(at) - data_ : npos;
  }
  std::size_t find(Str needle, std::size_t pos = 0) const;

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

inline bool operator==(Str a, Str b) {
  return a.size() == b.size() &&
         (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}
// Byte-wise, a shorter prefix first.
bool operator<(Str a, Str b);
inline bool operator>(Str a, Str b) { return b < a; }
inline bool operator<=(Str a, Str b) { return !(b < a); }
inline bool operator>=(Str a, Str b) { return !(a < b); }

class String {
 public:
  String() { local_[0] = '\0'; }
  String(const char* text) { init(text, std::strlen(text)); }  // NOLINT
  String(const char* data, std::size_t size) { init(data, size); }
  template <class S>
  requires requires(const S& s) {
    static_cast<const char*>(s.data());
    static_cast<std::size_t>(s.size());
  }
  String(const S& s) {  // NOLINT: implicit
    init(s.data(), s.size());
  }
  String(const String& other) { init(other.data_, other.size_); }
  String(String&& other) noexcept { take(other); }
  String& operator=(const String& other) {
    if (this != &other) assign(other.data_, other.size_);
    return *this;
  }
  String& operator=(String&& other) noexcept {
    if (this != &other) {
      if (data_ != local_) std::free(data_);
      take(other);
    }
    return *this;
  }
  String& operator=(Str text) {
    assign(text.data(), text.size());
    return *this;
  }
  String& operator=(const char* text) {
    assign(text, std::strlen(text));
    return *this;
  }
  ~String() {
    if (data_ != local_) std::free(data_);
  }

  template <class S>
  requires requires { typename S::traits_type; }
  operator S() const {  // NOLINT: implicit
    return S(data_, size_);
  }

  const char* data() const { return data_; }
  char* data() { return data_; }
  const char* c_str() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const {
    return data_ == local_ ? kLocal : heap_capacity_;
  }
  const char* begin() const { return data_; }
  const char* end() const { return data_ + size_; }
  char* begin() { return data_; }
  char* end() { return data_ + size_; }
  char operator[](std::size_t i) const { return data_[i]; }
  char& operator[](std::size_t i) { return data_[i]; }
  char front() const { return data_[0]; }
  char back() const { return data_[size_ - 1]; }
  char& back() { return data_[size_ - 1]; }
  Str view() const { return Str(data_, size_); }
  std::size_t find(char c, std::size_t pos = 0) const {
    return view().find(c, pos);
  }
  std::size_t find(Str needle, std::size_t pos = 0) const {
    return view().find(needle, pos);
  }
  bool starts_with(Str prefix) const { return view().starts_with(prefix); }
  bool ends_with(Str suffix) const { return view().ends_with(suffix); }

  // The text may lie in this string.
  String& append(const char* data, std::size_t size) {
    if (size > (data_ == local_ ? kLocal : heap_capacity_) - size_) {
      grow_and_append(data, size);
    } else if (size != 0) {  // an empty view may have no data
      std::memcpy(data_ + size_, data, size);
      size_ += size;
      data_[size_] = '\0';
    }
    return *this;
  }
  String& operator+=(Str text) { return append(text.data(), text.size()); }
  String& operator+=(const char* text) {
    return append(text, std::strlen(text));
  }
  String& operator+=(char c) {
    push_back(c);
    return *this;
  }
  void push_back(char c) {
    if (size_ == (data_ == local_ ? kLocal : heap_capacity_)) {
      grow_and_append(&c, 1);
    } else {
      data_[size_++] = c;
      data_[size_] = '\0';
    }
  }
  void pop_back() { data_[--size_] = '\0'; }
  // Appends `value` in decimal.
  void append_decimal(std::uint64_t value);

  void reserve(std::size_t capacity);
  void clear() {
    size_ = 0;
    data_[0] = '\0';
  }
  // Cuts to `size`, or pads with `fill` up to it.
  void resize(std::size_t size, char fill = '\0');

  // The rvalue forms reuse the left operand's buffer: a chain of `+` grows
  // one string instead of building one per step.
  String operator+(Str text) && {
    append(text.data(), text.size());
    return tarnvec::move(*this);
  }
  String operator+(char c) && {
    push_back(c);
    return tarnvec::move(*this);
  }

 private:
  static constexpr std::size_t kLocal = 15;

  void init(const char* data, std::size_t size);
  void assign(const char* data, std::size_t size);
  void grow_and_append(const char* data, std::size_t size);
  void take(String& other) noexcept {
    size_ = other.size_;
    if (other.data_ == other.local_) {
      data_ = local_;
      std::memcpy(local_, other.local_, size_ + 1);
    } else {
      data_ = other.data_;
      heap_capacity_ = other.heap_capacity_;
      other.data_ = other.local_;
    }
    other.size_ = 0;
    other.local_[0] = '\0';
  }

  // `local_` or a malloc'd block of `heap_capacity_ + 1` bytes.
  char* data_ = local_;
  std::size_t size_ = 0;
  union {
    std::size_t heap_capacity_;
    char local_[kLocal + 1];
  };
};

String operator+(Str a, Str b);
String operator+(Str a, char b);
String operator+(char a, Str b);

// `value` in decimal, as std::to_string writes it.
String decimal(std::uint64_t value);

// Writes `text` to a std::ostream, or anything else with write(data, size),
// without this header including <ostream>.
template <class Out>
requires requires(Out& out, const char* data, long size) {
  out.write(data, size);
}
Out& operator<<(Out& out, Str text) {
  out.write(text.data(), static_cast<long>(text.size()));
  return out;
}

}  // namespace tarnvec
