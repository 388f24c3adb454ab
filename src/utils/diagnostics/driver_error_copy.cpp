// What an attribute macro emits when its driver refuses the item: the
// compile error, and a copy of the item that nobody can name.
//
// Without the copy, an import that only the item used would warn as unused
// beside the error, a second message that is not the user's mistake.
#include <cstddef>

#include "syntax/moves.h"
#include "syntax/parse.h"
#include "syntax/quote.h"
#include "utils.h"

namespace tarnvec::utils {
namespace {

// An attribute of ours in any form: an option `#[tarnvec::...]` (with or
// without a leading `::`), `#[tarnvec(crate = ...)]`, or a `#[cfg_attr]`
// that can apply an option. The compiler knows none of them as attributes.
bool is_ours(const Attribute& attr) {
  return (!attr.path.empty() && attr.path[0].is_ident("tarnvec")) ||
         applies_option(attr);
}

// Whether any attribute was taken out.
bool remove_ours(Array<Attribute>& attrs) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < attrs.size(); ++i) {
    if (is_ours(attrs[i])) continue;
    if (kept != i) attrs[kept] = tarnvec::move(attrs[i]);
    ++kept;
  }
  bool removed = kept != attrs.size();
  attrs.resize(kept);
  return removed;
}

bool remove_ours(Fields& fields) {
  bool removed = false;
  for (Field& field : fields.fields) removed |= remove_ours(field.attrs);
  return removed;
}

// A variant is written back as the tokens it was parsed from, its name and
// then its fields' group: the group is made again from the fields.
void rewrite_fields_group(Variant& variant) {
  if (variant.rest.size() < 2 ||
      !(variant.rest[1].is_group(Delimiter::Parenthesis) ||
        variant.rest[1].is_group(Delimiter::Brace))) {
    return;
  }
  TokenStream fields;
  for (const Field& field : variant.fields.fields) {
    append(fields, to_tokens(field));
  }
  variant.rest[1].children = tarnvec::move(fields);
}

// The item as the successful expansion writes it back: every attribute of
// ours gone from it, its fields and its variants, all others kept in order.
void strip_own_attributes(DeriveInput& input) {
  remove_ours(input.attrs);
  remove_ours(input.fields);
  for (Variant& variant : input.variants) {
    remove_ours(variant.attrs);
    if (remove_ours(variant.fields)) rewrite_fields_group(variant);
  }
}

// A field type that the compiler refuses in the copy as it would in the item,
// a second error at a place that already has ours: a path with `Fn(..)`
// arguments, a trait where a type belongs; or one that means something else
// in the copy: `Self` names the copy, which has none of the impls written
// for the item, and a macro call may write `Self`.
bool breaks_in_copy(const Type& ty) {
  if (ty.kind == Type::Kind::Path && ty.qself.empty()) {
    for (const PathSegment& segment : ty.path.segments) {
      if (segment.args_kind == PathSegment::Args::Parenthesized) return true;
    }
  }
  return bool(find_self_or_macro(ty.tokens));
}

bool breaks_in_copy(const Fields& fields) {
  for (const Field& field : fields.fields) {
    if (breaks_in_copy(field.ty)) return true;
  }
  return false;
}

// Whether the item can stand in a block as it is. A union cannot: its
// non-`Copy` fields are an error of their own. Bounds that name `Self` hold
// for the item's impls, not for the copy's.
bool can_copy(const DeriveInput& input) {
  if (input.kind == DataKind::Union) return false;
  if (find_self_or_macro(input.generics.list_tokens) ||
      find_self_or_macro(input.generics.where_clause)) {
    return false;
  }
  if (breaks_in_copy(input.fields)) return false;
  for (const Variant& variant : input.variants) {
    if (breaks_in_copy(variant.fields)) return false;
  }
  return true;
}

}  // namespace

TokenStream driver_error(const Error& error, DeriveInput input) {
  TokenStream output = to_compile_error(error);
  if (!can_copy(input)) return output;
  strip_own_attributes(input);
  // The copy is never used, yet needs no `#[allow(dead_code)]`: the compiler
  // skips its late lints, dead code and clippy's among them, once an error
  // is reported, and the error always comes with the copy. Such an `allow`
  // would itself be an error under a crate's `#![forbid(dead_code)]`.
  quote_into(output, R"rust(
      const _: () = {
          $item
      };
  )rust",
             {{"item", to_tokens(input)}});
  return output;
}

}  // namespace tarnvec::utils
