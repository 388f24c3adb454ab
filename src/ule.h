// `#[derive(ULE)]`, and the per-field validators and companion field
// declarations that the other expansions reuse.
#pragma once

#include "syntax/array.h"
#include "syntax/ast.h"
#include "utils.h"

namespace tarnvec::ule {

// Whose struct is validated: `Declared` is the user's own, and its impl
// comes in a block of its own (`utils::in_anonymous_const`); `Packed` a
// companion that the macros declared, whose impl goes into the block of the
// macro that declared it.
enum class Layout { Declared, Packed };

TokenStream derive_impl(const DeriveInput& input,
                        Layout layout = Layout::Declared);

// The fields of a struct as its validators read them, for an inline
// constant inside a method of an impl for the struct, in the block's short
// paths (`utils::in_anonymous_const`). `lets` binds one `FieldOf` per field,
// `__tarnvec_field_N` (its type, range and validator, taken from `Self`
// itself, and its start checked against the compiler's offset); `end` is
// the expression of the last field's end (`0` without fields); `named` the
// elements `(__tarnvec_field_N, "name"),` of the array that
// `validate_fields` and `validate_prefix` take. `first` is put into the
// first field's closure on `Self`, before its field access: a statement
// that needs such a body, which then costs none of its own.
struct FieldLets {
  TokenStream lets;
  TokenStream end;
  TokenStream named;
};
FieldLets field_lets(const Array<utils::FieldInfo>& fields, TokenStream first);

// The statement, in a closure taking `__tarnvec_s: &Self`, that stops the
// build unless `fields` are all the fields the struct has.
TokenStream every_field_pattern(const Array<Field>& fields);

Array<TokenStream> make_ule_fields(const Array<utils::FieldInfo>& fields);

}  // namespace tarnvec::ule
