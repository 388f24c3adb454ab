// `#[make_ule(FooULE)]` on structs and enums.
#pragma once

#include <cstdint>

#include "syntax/ast.h"
#include "syntax/optional.h"
#include "utils.h"

namespace tarnvec::make_ule {

TokenStream make_ule_impl(Token ule_name, DeriveInput input);

// What a generator makes: the companion type, which users name, and the
// impls, which go into the expansion's block (`utils::in_anonymous_const`)
// and write its short paths.
struct Generated {
  TokenStream companion;
  TokenStream impls;
};

// The generators: the struct's or enum's own items, or the error of the first
// rule that the item breaks (which the driver emits in their place). The
// struct's items carry `bounds`, its `field_byte_form_bounds`; the impls that
// convert values carry `copy_bounds`, those with the item's `Copy`
// (`with_own_trait_bounds(bounds, name, false)`).
Expected<Generated> make_ule_struct_impl(
    const Token& name, const Token& ule_name, const DeriveInput& input,
    const Fields& fields, const utils::TarnVecAttrs& attrs,
    const TokenStream& bounds, const TokenStream& copy_bounds);
Expected<Generated> make_ule_enum_impl(const Token& name, const Token& ule_name,
                                       const DeriveInput& input,
                                       const Array<Variant>& variants,
                                       const utils::TarnVecAttrs& attrs,
                                       const TokenStream& copy_bounds);

// The where clause that the companion of a struct and every impl for the
// pair carry: each field's type has a byte form that compares (`Eq`, which
// brings `PartialEq`), which the companion's derives need anyway. The binder
// keeps the compiler from refusing the bound at each declaration when it
// does not hold; it is checked where the items are used instead. A field
// type without a byte form is thus reported once, where the validator
// needs its size, not again in every item. The cost is the compiler's:
// each item's obligations about those field types are solved against the
// bounds too, so built-in field types get none.
TokenStream field_byte_form_bounds(const Array<const Field*>& bounded);

// An item that needs the byte form of each field type that those bounds
// name, and that the compiler checks with the declarations, ahead of the
// bodies: a type without one is reported here, at the field, once. Empty
// when there is no such type.
TokenStream field_byte_form_check(const Array<const Field*>& bounded);

// The field types that those bounds and that check name: each distinct one
// that can lack a byte form, in field order.
Array<const Field*> bounded_field_types(const Fields& fields);

// `bounds` (a where clause, maybe empty) with the struct's own `Copy`, and
// `Ord` when `ord`, which the impls that convert or order values need.
TokenStream with_own_trait_bounds(const TokenStream& bounds, const Token& name,
                                  bool ord);
// The one compile-time check that the item has the traits of
// `with_own_trait_bounds` (`Ord` only for a struct without
// `attrs.skip_ord`): an error at the item's derive list, naming the whole
// list, when one is missing. An item of the expansion's block.
TokenStream own_traits_check(const DeriveInput& input,
                             const utils::TarnVecAttrs& attrs);

Optional<std::uint64_t> get_expr_int(const TokenStream& expression);

}  // namespace tarnvec::make_ule
