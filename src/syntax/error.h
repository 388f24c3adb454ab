// Expansion errors: a message and the span range it points at.
#pragma once

#include "syntax/moves.h"
#include "syntax/str.h"
#include "syntax/token.h"

namespace tarnvec {

// A range of source: the compiler underlines from the start of `first` to the
// end of `last`. A single token has first == last.
struct SpanRange {
  SpanId first = kCallSite;
  SpanId last = kCallSite;
};

// The span range covering every token of `tokens` (call site when empty).
SpanRange span_of(const TokenStream& tokens);
SpanRange span_of(const Token& token);

struct Error {
  String message;
  SpanRange span;
};

// `compile_error! { "message" }` with the range's first span on the path and
// `!`, and its last span on the group and the literal, so the compiler
// reports the message over the whole range.
TokenStream to_compile_error(const Error& error);

// A broken invariant that no input can reach. Thrown inside the engine and
// turned into a panic of the binding at the C boundary; never a compile error.
struct InternalError {
  String message;
};
[[noreturn]] void internal_error(String message);

// A value or the error that prevented it. Kept deliberately small: one
// instantiation per result type costs little to compile.
template <class T>
class Expected {
 public:
  Expected(T value)
      : value_(tarnvec::move(value)) {}  // NOLINT: implicit on purpose
  Expected(Error error) : error_(tarnvec::move(error)), ok_(false) {}  // NOLINT

  explicit operator bool() const { return ok_; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }
  const Error& error() const { return error_; }

 private:
  T value_{};
  Error error_;
  bool ok_ = true;
};

}  // namespace tarnvec
