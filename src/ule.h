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

// The fields of the struct as its validators read them, inside a method of
// an impl for the struct: `locals` binds one `FieldOf` per field (its type,
// range and validator, taken from `Self` itself) in an inline constant that
// ends with the statement `layout_check(end)`, where `end` is the expression
// of the last field's end; `checks` validates each field of a local
// `__tarnvec_one: &[u8]` in a body returning `Result<_, UleError>`. Both
// name the block's short paths (`utils::in_anonymous_const`) and are empty
// without fields.
struct FieldLayouts {
  TokenStream locals;
  TokenStream checks;
};
using LayoutCheck = utils::FunctionRef<TokenStream(const TokenStream&)>;
FieldLayouts generate_field_layouts(const Array<utils::FieldInfo>& fields,
                                    LayoutCheck layout_check);

// A statement, inside an impl for the struct, that stops the build unless
// `fields` are all the fields the struct has.
TokenStream every_field_named(const Array<Field>& fields);

Array<TokenStream> make_ule_fields(const Array<utils::FieldInfo>& fields);

}  // namespace tarnvec::ule
