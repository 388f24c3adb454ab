// `#[derive(ULE)]`, and the per-field validators and companion field
// declarations that the other expansions reuse.
#pragma once

#include <utility>
#include <vector>

#include "syntax/ast.h"
#include "utils.h"

namespace tarnvec::ule {

TokenStream derive_impl(const DeriveInput& input);

std::pair<TokenStream, Token> generate_ule_validators(
    const std::vector<utils::FieldInfo>& fields);

std::vector<TokenStream> make_ule_fields(
    const std::vector<utils::FieldInfo>& fields);

}  // namespace tarnvec::ule
