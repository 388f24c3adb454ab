// `#[derive(VarULE)]`.
#pragma once

#include <optional>

#include "syntax/ast.h"

namespace tarnvec::varule {

TokenStream derive_impl(const DeriveInput& input,
                        std::optional<TokenStream> tail_validator);

}  // namespace tarnvec::varule
