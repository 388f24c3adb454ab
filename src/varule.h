// `#[derive(VarULE)]`.
#pragma once

#include "syntax/ast.h"
#include "syntax/optional.h"

namespace tarnvec::varule {

// The expansion on the user's struct: the size constant, then the impl in
// a block of its own.
TokenStream derive_impl(const DeriveInput& input);

// Whose struct is validated: the user's own, or a companion that a macro
// declared in the same output (whose fields no later attribute can change).
enum class Struct { Declared, Companion };

// The expansion in its two parts: the size constant of the sized fields,
// which users may name, and the impl, which names the short paths of the
// block it goes into (`utils::in_anonymous_const`). An error is the first
// part alone. `tail_validator` replaces the unsized field's validation; it
// reads `__tarnvec_tail_bytes` and returns like the validator.
struct Parts {
  TokenStream size_constant;
  TokenStream impl;
};
Parts derive_parts(const DeriveInput& input,
                   Optional<TokenStream> tail_validator, Struct whose);

}  // namespace tarnvec::varule
