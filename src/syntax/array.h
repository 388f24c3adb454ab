// A growable array for the engine's own element types, used instead of
// std::vector: std::vector costs every file that uses it a large set of
// template instantiations per element type, which dominated the engine's
// compile. Here the storage management is one non-template class compiled
// once (array.cpp); the typed wrapper only constructs, moves and destroys
// elements, in a few short functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>

#include "syntax/always_inline.h"
#include "syntax/moves.h"

namespace tarnvec {

// Untyped storage: `capacity_` slots of one element size, the first `size_`
// constructed. Growth moves the elements through `relocate`, which
// move-constructs each into the new storage and destroys the old one.
class ArrayStorage {
 protected:
  using Relocate = void (*)(void* to, void* from, std::size_t count);

  ArrayStorage() = default;
  ArrayStorage(const ArrayStorage&) = delete;
  ArrayStorage& operator=(const ArrayStorage&) = delete;
  ~ArrayStorage();

  // Makes room for at least `needed` elements of `element` bytes, doubling.
  void reserve_slots(std::size_t needed, std::size_t element,
                     Relocate relocate);
  // Takes `other`'s storage, leaving it empty; the caller has destroyed and
  // freed its own first.
  void take(ArrayStorage& other) noexcept;
  void free_storage() noexcept;

  void* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

template <class T>
class Array : private ArrayStorage {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;
  using size_type = std::size_t;

  Array() = default;
  explicit Array(std::size_t count) { resize(count); }
  Array(std::initializer_list<T> values) {
    append_copies(values.begin(), values.end());
  }
  Array(const T* first, const T* last) { append_copies(first, last); }
  Array(const Array& other) { append_copies(other.begin(), other.end()); }
  Array(Array&& other) noexcept { take(other); }
  Array& operator=(const Array& other) {
    if (this != &other) {
      clear();
      append_copies(other.begin(), other.end());
    }
    return *this;
  }
  Array& operator=(Array&& other) noexcept {
    if (this != &other) {
      clear();
      free_storage();
      take(other);
    }
    return *this;
  }
  ~Array() { clear(); }

  TARNVEC_ALWAYS_INLINE std::size_t size() const { return size_; }
  TARNVEC_ALWAYS_INLINE bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return capacity_; }

  TARNVEC_ALWAYS_INLINE T* data() { return static_cast<T*>(data_); }
  TARNVEC_ALWAYS_INLINE const T* data() const {
    return static_cast<const T*>(data_);
  }
  TARNVEC_ALWAYS_INLINE T* begin() { return data(); }
  TARNVEC_ALWAYS_INLINE T* end() { return data() + size_; }
  TARNVEC_ALWAYS_INLINE const T* begin() const { return data(); }
  TARNVEC_ALWAYS_INLINE const T* end() const { return data() + size_; }
  const T* cbegin() const { return data(); }
  const T* cend() const { return data() + size_; }
  TARNVEC_ALWAYS_INLINE T& operator[](std::size_t i) { return data()[i]; }
  TARNVEC_ALWAYS_INLINE const T& operator[](std::size_t i) const {
    return data()[i];
  }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[size_ - 1]; }
  const T& back() const { return data()[size_ - 1]; }

  void reserve(std::size_t capacity) {
    if (capacity > capacity_) reserve_slots(capacity, sizeof(T), &relocate);
  }
  void clear() {
    for (std::size_t i = size_; i > 0; --i) data()[i - 1].~T();
    size_ = 0;
  }
  // The element is built before the storage grows, so pushing one of this
  // array's own elements is safe.
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(tarnvec::move(value)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity_) {
      T value(tarnvec::forward<Args>(args)...);
      reserve_slots(size_ + 1, sizeof(T), &relocate);
      new (end()) T(tarnvec::move(value));
    } else {
      new (end()) T(tarnvec::forward<Args>(args)...);
    }
    ++size_;
    return back();
  }
  void pop_back() {
    --size_;
    end()->~T();
  }
  void resize(std::size_t size) {
    while (size_ > size) pop_back();
    reserve(size);
    while (size_ < size) emplace_back();
  }

  // Inserts copies of [first, last) before `pos`; the range may lie in this
  // array.
  T* insert(const T* pos, const T* first, const T* last) {
    std::size_t at = pos - begin();
    std::size_t old_size = size_;
    if (first >= begin() && first < end()) {
      Array copies(first, last);
      append_moves(copies.begin(), copies.end());
    } else {
      append_copies(first, last);
    }
    reverse(at, old_size);
    reverse(old_size, size_);
    reverse(at, size_);
    return begin() + at;
  }
  T* insert(const T* pos, T value) {
    std::size_t at = pos - begin();
    emplace_back(tarnvec::move(value));
    reverse(at, size_ - 1);
    reverse(at, size_);
    return begin() + at;
  }
  T* erase(const T* first, const T* last) {
    T* to = begin() + (first - begin());
    T* from = begin() + (last - begin());
    std::size_t removed = from - to;
    if (removed == 0) return to;  // moving each element onto itself empties it
    for (; from != end(); ++to, ++from) *to = tarnvec::move(*from);
    for (; removed > 0; --removed) pop_back();
    return begin() + (first - cbegin());
  }
  T* erase(const T* pos) { return erase(pos, pos + 1); }

 private:
  static void relocate(void* to, void* from, std::size_t count) {
    T* source = static_cast<T*>(from);
    T* target = static_cast<T*>(to);
    for (std::size_t i = 0; i < count; ++i) {
      new (target + i) T(tarnvec::move(source[i]));
      source[i].~T();
    }
  }
  void append_copies(const T* first, const T* last) {
    reserve(size_ + (last - first));
    for (; first != last; ++first) {
      new (end()) T(*first);
      ++size_;
    }
  }
  void append_moves(T* first, T* last) {
    reserve(size_ + (last - first));
    for (; first != last; ++first) {
      new (end()) T(tarnvec::move(*first));
      ++size_;
    }
  }
  // Reverses the elements [from, to).
  void reverse(std::size_t from, std::size_t to) {
    while (from + 1 < to) {
      tarnvec::swap_values(data()[from++], data()[--to]);
    }
  }
};

template <class T>
bool operator==(const Array<T>& a, const Array<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

}  // namespace tarnvec
