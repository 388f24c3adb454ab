// `#[derive(ULE)]`, and the per-field validators and companion field
// declarations that the other expansions reuse.
#pragma once

#include <utility>

#include "syntax/array.h"
#include "syntax/ast.h"
#include "utils.h"

namespace tarnvec::ule {

// How the struct's size is known: `Declared` asks the compiler for the size
// of the struct as it was finally laid out, `Packed` is a companion that the
// macros declared packed, whose size is its fields' sizes added up.
enum class Layout { Declared, Packed };

TokenStream derive_impl(const DeriveInput& input,
                        Layout layout = Layout::Declared);

std::pair<TokenStream, Token> generate_ule_validators(
    const Array<utils::FieldInfo>& fields);

Array<TokenStream> make_ule_fields(const Array<utils::FieldInfo>& fields);

}  // namespace tarnvec::ule
