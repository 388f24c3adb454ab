// move, forward, swap_values and a pair of values, used instead of
// <utility>: that header and the <type_traits> it brings cost each batch of
// the engine's compile about 140 M instructions of Clang (10 %) and 160 M
// of GCC (8 %), and 340 M (21 %) of Clang with libc++, for these few lines.
//
// Call them qualified (`tarnvec::move`): on an argument of a standard type,
// an unqualified call would also find std::move through the argument's
// namespace wherever <utility> is included, and be ambiguous. move and
// forward are inlined at every optimisation level, since in an unoptimised
// build each would stay a call (GCC folds only std::move and std::forward).
#pragma once

#include "syntax/always_inline.h"

namespace tarnvec {

template <class T>
struct RemoveReferenceOf {
  using Type = T;
};
template <class T>
struct RemoveReferenceOf<T&> {
  using Type = T;
};
template <class T>
struct RemoveReferenceOf<T&&> {
  using Type = T;
};
template <class T>
using RemoveReference = typename RemoveReferenceOf<T>::Type;

template <class T>
TARNVEC_ALWAYS_INLINE constexpr RemoveReference<T>&& move(T&& value) noexcept {
  return static_cast<RemoveReference<T>&&>(value);
}

// For the named arguments of a forwarding function, the only use here; an
// rvalue argument does not bind, rather than risk a dangling reference.
template <class T>
TARNVEC_ALWAYS_INLINE constexpr T&& forward(
    RemoveReference<T>& value) noexcept {
  return static_cast<T&&>(value);
}

// Not named `swap`: a second unconstrained swap beside std::swap would make
// the usual `using std::swap; swap(a, b);` ambiguous on the engine's types.
template <class T>
void swap_values(T& a, T& b) {
  T held(tarnvec::move(a));
  a = tarnvec::move(b);
  b = tarnvec::move(held);
}

// Two values returned together; structured bindings read it as they read a
// std::pair.
template <class A, class B>
struct Pair {
  A first;
  B second;
};

}  // namespace tarnvec
