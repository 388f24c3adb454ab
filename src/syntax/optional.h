// A value that may be absent, used instead of std::optional: its layers of
// base classes and traits are instantiated and emitted again for every
// element type in every batch of the engine's compile. This keeps one flag
// and the value's storage, with the few members the engine uses.
#pragma once

#include <new>

#include "syntax/moves.h"

namespace tarnvec {

struct NoneType {
  explicit constexpr NoneType(int) {}
};
// The absent value: `return kNone;`, `optional = kNone;`.
inline constexpr NoneType kNone{0};

template <class T>
class Optional {
 public:
  Optional() {}
  Optional(NoneType) {}                                 // NOLINT: implicit
  Optional(const T& value) { construct(value); }        // NOLINT: implicit
  Optional(T&& value) { construct(tarnvec::move(value)); }  // NOLINT: implicit
  // From anything the value can be built from, such as a string literal for
  // an Optional<String>.
  template <class U>
  requires requires(U&& u) { T(static_cast<U&&>(u)); }
  Optional(U&& value) {  // NOLINT: implicit
    construct(static_cast<U&&>(value));
  }
  Optional(const Optional& other) {
    if (other.present_) construct(other.value_);
  }
  Optional(Optional&& other) noexcept {
    if (other.present_) construct(tarnvec::move(other.value_));
  }
  Optional& operator=(const Optional& other) {
    if (this != &other) {
      reset();
      if (other.present_) construct(other.value_);
    }
    return *this;
  }
  Optional& operator=(Optional&& other) noexcept {
    if (this != &other) {
      reset();
      if (other.present_) construct(tarnvec::move(other.value_));
    }
    return *this;
  }
  Optional& operator=(NoneType) {
    reset();
    return *this;
  }
  ~Optional() { reset(); }

  explicit operator bool() const { return present_; }
  bool has_value() const { return present_; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

  template <class... Args>
  T& emplace(Args&&... args) {
    reset();
    construct(tarnvec::forward<Args>(args)...);
    return value_;
  }
  void reset() {
    if (present_) {
      value_.~T();
      present_ = false;
    }
  }

 private:
  template <class... Args>
  void construct(Args&&... args) {
    new (&value_) T(tarnvec::forward<Args>(args)...);
    present_ = true;
  }

  union {
    T value_;
  };
  bool present_ = false;
};

// Equal when both are absent, or both hold equal values.
template <class T>
bool operator==(const Optional<T>& a, const Optional<T>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a.has_value() || *a == *b;
}

}  // namespace tarnvec
