// `#[derive(VarULE)]`.
#pragma once

#include "syntax/ast.h"
#include "syntax/optional.h"

namespace tarnvec::varule {

// Turns a parsed derive input into tokens; the caller may omit `tail_validator`.
TokenStream derive_impl(const DeriveInput& input,
                        Optional<TokenStream> tail_validator);

}  // namespace tarnvec::varule
