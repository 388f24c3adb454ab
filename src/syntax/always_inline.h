// Cargo builds a proc-macro's C++ without optimisation by default, where
// every call stays a call; the accessors that run per token are inlined
// regardless. They are one or two loads each, so this costs the build
// nothing measurable.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define TARNVEC_ALWAYS_INLINE __attribute__((always_inline))
#else
#define TARNVEC_ALWAYS_INLINE
#endif
