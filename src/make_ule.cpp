// `#[make_ule(FooULE)]`: the checks shared by structs and enums, the Debug
// and TarnMapKV implementations both kinds get, and the output's assembly.
#include "make_ule.h"

#include "syntax/moves.h"
#include "syntax/optional.h"
#include "syntax/parse.h"
#include "syntax/quote.h"

namespace tarnvec::make_ule {

namespace {

// The expansion, or the error of a check that refuses the item as a whole
// (the generators' own errors stand among the items instead). Takes the
// item's option attributes out of `input`.
Expected<TokenStream> expand(const Token& ule_name, DeriveInput& input) {
  const Generics& generics = input.generics;
  if (generics.count(GenericParam::Kind::Type) != 0 ||
      generics.count(GenericParam::Kind::Lifetime) != 0 ||
      generics.count(GenericParam::Kind::Const) != 0) {
    return Error{"#[make_ule] must be applied to a struct without any generics",
                 generics.span()};
  }

  Expected<utils::TarnVecAttrs> attrs =
      utils::extract_attributes_common(input.attrs, input.span, false);
  if (!attrs) return attrs.error();
  if (Optional<Error> error =
          utils::take_unprefixed_option(input.attrs, false)) {
    return tarnvec::move(*error);
  }

  if (input.kind == DataKind::Union) {
    return Error{"#[make_ule] must be applied to a struct", input.span};
  }
  if (Optional<Error> error = utils::find_member_cfg(input, "make_ule")) {
    return tarnvec::move(*error);
  }

  const Token& name = input.ident;
  // The companion's items hold where its fields have byte forms, and those
  // that convert values where the item is `Copy`.
  Array<const Field*> bounded;
  TokenStream bounds;
  if (input.kind == DataKind::Struct) {
    bounded = bounded_field_types(input.fields);
    bounds = field_byte_form_bounds(bounded);
  }
  TokenStream copy_bounds = with_own_trait_bounds(bounds, name, false);
  Expected<Generated> specific =
      input.kind == DataKind::Struct
          ? make_ule_struct_impl(name, ule_name, input, input.fields, *attrs,
                                 bounds, copy_bounds)
          : make_ule_enum_impl(name, ule_name, input, input.variants, *attrs,
                               copy_bounds);
  // Without the companion there is nothing for them to hold on.
  if (!specific) copy_bounds = {};

  // A field type without a byte form is reported before the item, so that
  // its error comes ahead of those that the item's own derives raise about
  // the same field (a `Copy` that such a field does not have).
  TokenStream output;
  if (specific && input.kind == DataKind::Struct) {
    output = field_byte_form_check(bounded);
  }
  // The item and the companion, then every impl in one block. A generator's
  // error stands before the block, in the item's module: the compiler then
  // does not report again the companion that the error left out, as it
  // would from inside a block.
  append(output, to_tokens(input));
  TokenStream impls;
  if (specific) {
    append(output, tarnvec::move(specific->companion));
    impls = tarnvec::move(specific->impls);
    append(impls, own_traits_check(input, *attrs));
  } else {
    append(output, to_compile_error(specific.error()));
  }
  if (attrs->debug) {
    quote_into(
        impls, R"rust(
        impl __tarnvec_fmt::Debug for $ule_name $bounds {
            fn fmt(&self, __tarnvec_f: &mut __tarnvec_fmt::Formatter) -> __tarnvec_fmt::Result {
                let __tarnvec_this = <$name as __tarnvec_ule::AsULE>::from_unaligned(*self);
                <$name as __tarnvec_fmt::Debug>::fmt(&__tarnvec_this, __tarnvec_f)
            }
        }
    )rust",
        {{"ule_name", ule_name}, {"name", name}, {"bounds", copy_bounds}});
  }
  if (!attrs->skip_kv) {
    // Without the generated items the item has no AsULE, which the map
    // binding's types need. The binding stays, but holds only where the item
    // has AsULE, so that it does not repeat the error above at the
    // attribute. The bound is higher-ranked because the compiler refuses a
    // plain bound that names no parameter and does not hold.
    TokenStream bound = copy_bounds;
    if (!specific) {
      bound =
          quote(R"rust(where for<'__tarnvec> $name: __tarnvec_ule::AsULE)rust",
                {{"name", name}});
    }
    quote_into(impls, R"rust(
        impl<'a> ::tarnvec::maps::TarnMapKV<'a> for $name $bound {
            type Container = ::tarnvec::TarnVec<'a, $name>;
            type Slice = ::tarnvec::TarnSlice<$name>;
            type GetType = $ule_name;
            type OwnedType = $name;
        }
    )rust",
               {{"ule_name", ule_name}, {"name", name}, {"bound", bound}});
  }
  append(output, utils::in_anonymous_const(tarnvec::move(impls)));
  return output;
}

}  // namespace

TokenStream make_ule_impl(Token ule_name, DeriveInput input) {
  Expected<TokenStream> output = expand(ule_name, input);
  if (!output) return utils::driver_error(output.error(), tarnvec::move(input));
  return tarnvec::move(*output);
}

}  // namespace tarnvec::make_ule
