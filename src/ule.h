// `#[derive(ULE)]`, and the per-field validators and companion field
// declarations that the other expansions reuse.
#pragma once

#include <utility>

#include "syntax/array.h"
#include "syntax/ast.h"
#include "utils.h"

namespace tarnvec::ule {

TokenStream derive_impl(const DeriveInput& input);

std::pair<TokenStream, Token> generate_ule_validators(
    const Array<utils::FieldInfo>& fields);

Array<TokenStream> make_ule_fields(const Array<utils::FieldInfo>& fields);

}  // namespace tarnvec::ule
