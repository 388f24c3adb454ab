// `#[make_varule(FooULE)]`: the checks of the annotated struct, the split of
// its fields into sized ones and the unsized tail, the companion struct with
// its VarULE implementation, and the output's assembly.
#include "make_varule/make_varule.h"

#include "make_varule/copied_types.h"
#include "make_varule/field_checks.h"
#include "make_varule/generators.h"
#include "make_varule/unsized_fields.h"
#include "syntax/array.h"
#include "syntax/moves.h"
#include "syntax/optional.h"
#include "syntax/parse.h"
#include "syntax/quote.h"
#include "syntax/str.h"
#include "ule.h"
#include "utils.h"
#include "varule.h"

namespace tarnvec::make_varule {

namespace {

// Why the item cannot have a companion, checked in the order the rules are
// reported; nothing when it can.
Optional<Error> check_item(const DeriveInput& input) {
  const Generics& generics = input.generics;
  if (generics.count(GenericParam::Kind::Type) != 0 ||
      generics.count(GenericParam::Kind::Const) != 0 ||
      generics.count(GenericParam::Kind::Lifetime) > 1) {
    return Error{
        "#[make_varule] must be applied to a struct without any type or const "
        "parameters and at most one lifetime",
        generics.span()};
  }
  return kNone;
}

Optional<Error> check_shape(const DeriveInput& input) {
  for (const GenericParam& param : input.generics.params) {
    if (param.has_colon || !param.bounds.empty()) {
      return Error{
          "#[make_varule] must be applied to a struct without lifetime bounds",
          input.generics.span()};
    }
  }
  if (input.kind != DataKind::Struct) {
    return Error{"#[make_varule] must be applied to a struct", input.span};
  }
  if (input.fields.fields.empty()) {
    return Error{
        "#[make_varule] must be applied to a struct with at least one field",
        input.span};
  }
  return kNone;
}

// A field as the compiler will see it, without the option attributes the
// macro has taken out.
SpanRange remaining_span(const Field& field) {
  SpanId first = field.span.first;
  if (!field.attrs.empty()) {
    first = field.attrs.front().span.first;
  } else if (!field.rest.empty()) {
    first = field.rest.front().span;
  }
  return {first, field.span.last};
}

// The fields split into sized ones and the unsized tail.
struct FieldSplit {
  Array<utils::FieldInfo> sized;
  Array<UnsizedField> unsized;
};

// The reason the last field is not unsized, which the user sees when no
// field is. A struct of which no field even looks variable-length was meant
// for #[make_ule], which the message then names.
Error no_unsized_field(const Array<Field>& fields, const Error& reason,
                       const Token& ule_name) {
  String message = reason.message;
  bool any_variable = false;
  for (const Field& field : fields) {
    if (utils::is_variable_length(field.ty)) any_variable = true;
  }
  if (!any_variable) {
    message +=
        ". This struct has no variable-length field: a fixed-size struct "
        "takes #[make_ule(";
    message += utils::written_name(ule_name);
    message += ")]";
  }
  return {tarnvec::move(message), remaining_span(fields[fields.size() - 1])};
}

Expected<FieldSplit> split_fields(Array<Field>& fields, const Token& ule_name) {
  Array<Optional<Token>> varule_names;
  varule_names.reserve(fields.size());
  for (Field& field : fields) {
    Expected<Optional<Token>> name =
        utils::extract_field_attributes(field.attrs);
    if (!name) return name.error();
    varule_names.push_back(tarnvec::move(*name));
  }

  FieldSplit split;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    Expected<UnsizedField> field =
        UnsizedField::new_(fields[i], i, varule_names[i]);
    if (field) {
      split.unsized.push_back(tarnvec::move(*field));
    } else {
      split.sized.push_back(utils::FieldInfo::new_for_field(fields[i], i));
    }
  }

  if (split.unsized.empty()) {
    // The reason the last field is not unsized is the one the user sees.
    std::size_t last = fields.size() - 1;
    Expected<UnsizedField> field =
        UnsizedField::new_(fields[last], last, varule_names[last]);
    return no_unsized_field(fields, field.error(), ule_name);
  }

  const utils::FieldInfo& first = split.unsized.front().field;
  if (first.index != fields.size() - split.unsized.size() &&
      !first.field->named) {
    return Error{
        "#[make_varule] requires its unsized fields to be at the end for "
        "tuple structs",
        remaining_span(*first.field)};
  }
  return split;
}

// A `&mut` field gets no conversion back from the companion: a mutable
// reference cannot be made from the companion's shared bytes. Items that
// need that conversion are then refused at the field, with the options that
// leave them out; without such items the struct is fine as it is.
Optional<Error> check_mutable_fields(const Array<UnsizedField>& unsized,
                                     const utils::TarnVecAttrs& attrs) {
  const UnsizedField* field = nullptr;
  for (const UnsizedField& candidate : unsized) {
    if (candidate.kind.tag == UnsizedFieldKind::Tag::Ref &&
        candidate.kind.mutable_ref) {
      field = &candidate;
      break;
    }
  }
  if (field == nullptr ||
      (attrs.skip_ord && attrs.skip_from && !attrs.debug && !attrs.serialize)) {
    return kNone;
  }

  // What needs the conversion, and how to leave each out.
  Array<Str> needing;
  Array<Str> skips;
  Array<Str> derives;
  if (!attrs.skip_ord) {
    needing.push_back("the ordering");
    skips.push_back("Ord");
  }
  if (!attrs.skip_from) {
    needing.push_back("`From`");
    skips.push_back("From");
  }
  if (attrs.debug) {
    needing.push_back("`Debug`");
    derives.push_back("Debug");
  }
  // Human-readable formats serialize the struct itself.
  if (attrs.serialize) {
    needing.push_back("`Serialize`");
    derives.push_back("Serialize");
  }
  auto join = [](String& out, const Array<Str>& words, Str last_glue) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i != 0) out += i + 1 == words.size() ? last_glue : Str(", ");
      out += words[i];
    }
  };

  String message =
      "#[make_varule] cannot convert the companion back into a struct with a "
      "`&mut` field: a mutable reference cannot be made from the companion's "
      "shared bytes, and ";
  join(message, needing, " and ");
  message += needing.size() == 1 ? " needs" : " need";
  message +=
      " that conversion. Write the field as `&'a str`, `&'a [T]` or "
      "`Cow<'a, ..>`, or leave out what converts back";
  if (!skips.empty()) {
    message += " with #[tarnvec::skip_derive(";
    join(message, skips, ", ");
    message += ")]";
  }
  if (!derives.empty()) {
    message += skips.empty() ? " by removing " : " and by removing ";
    join(message, derives, " and ");
    message += " from #[tarnvec::derive(..)]";
  }
  const TokenStream& ty = field->field.field->ty.tokens;
  return Error{tarnvec::move(message), span_of(ty)};
}

// A multi-field tail is the companion's field `unsized_fields`; a sized
// field of that name would declare it twice.
Optional<Error> check_tail_name(const FieldSplit& split) {
  if (split.unsized.size() < 2 || !split.unsized[0].field.field->named) {
    return kNone;
  }
  for (const utils::FieldInfo& field : split.sized) {
    const Token& ident = field.field->ident;
    if (ident.text == "unsized_fields") {
      return Error{
          "#[make_varule] keeps the unsized fields in the companion's field "
          "`unsized_fields`, and this sized field has that name: rename it",
          span_of(ident)};
    }
  }
  return kNone;
}

// The companion struct: the sized fields' byte forms, then the tail.
TokenStream companion_tokens(const DeriveInput& input, const Token& ule_name,
                             const FieldSplit& split,
                             const UnsizedFields& unsized) {
  Array<TokenStream> declarations = ule::make_ule_fields(split.sized);
  TokenStream tail = unsized.varule_vis();
  append(tail, unsized.varule_setter());
  append(tail, unsized.varule_ty());
  declarations.push_back(tarnvec::move(tail));

  String name = utils::written_name(input.ident);
  Token doc =
      make_string_literal("[`VarULE`](tarnvec::ule::VarULE) type for [`" +
                          name + "`]. See [`" + name + "`] for documentation.");
  return quote(
      R"rust(
        #[repr($repr)]
        #[doc = $doc]
        #[allow(missing_docs)]
        $vis struct $ule_name $field_block $semi
      )rust",
      {{"repr", utils::repr_for(input.fields)},
       {"doc", doc},
       {"vis", input.vis.tokens},
       {"ule_name", ule_name},
       {"field_block", utils::wrap_field_inits(declarations, input.fields)},
       {"semi", utils::semi_for(input.fields)}});
}

// The expansion, or the error of a check that refuses the item as a whole
// (the borrowing conversion's own error stands among the items instead).
// Takes the option attributes out of `input` and its fields.
Expected<TokenStream> expand(const Token& ule_name, DeriveInput& input) {
  if (Optional<Error> error = check_item(input)) {
    return tarnvec::move(*error);
  }
  Expected<utils::TarnVecAttrs> attrs =
      utils::extract_attributes_common(input.attrs, input.span, true);
  if (!attrs) return attrs.error();
  if (Optional<Error> error =
          utils::take_unprefixed_option(input.attrs, true)) {
    return tarnvec::move(*error);
  }
  if (Optional<Error> error = check_shape(input)) {
    return tarnvec::move(*error);
  }
  if (Optional<Error> error = utils::find_member_cfg(input, "make_varule")) {
    return tarnvec::move(*error);
  }

  if (Optional<Error> error = check_field_lifetimes(input)) {
    return tarnvec::move(*error);
  }

  Expected<FieldSplit> split = split_fields(input.fields.fields, ule_name);
  if (!split) return split.error();
  if (Optional<Error> error =
          check_nested_lengths(split->unsized, input.generics)) {
    return tarnvec::move(*error);
  }
  if (Optional<Error> error =
          check_copied_types(split->unsized, attrs->var_format)) {
    return tarnvec::move(*error);
  }
  if (Optional<Error> error = check_tail_name(*split)) {
    return tarnvec::move(*error);
  }
  if (Optional<Error> error = check_mutable_fields(split->unsized, *attrs)) {
    return tarnvec::move(*error);
  }

  Optional<TokenStream> lt;
  TokenStream lt_bound;
  if (!input.generics.params.empty()) {
    lt = input.generics.params[0].lifetime;
    lt_bound = quote(R"rust(<$lt>)rust", {{"lt", *lt}});
  }

  const Token& name = input.ident;
  // The struct as a type in the companion's impls. Its lifetime is written
  // out as `'_`, which keeps `elided_lifetimes_in_paths` quiet at the
  // struct's name.
  TokenStream name_ty{name};
  if (lt) name_ty = quote(R"rust($name<'_>)rust", {{"name", name}});
  UnsizedFields unsized(tarnvec::move(split->unsized),
                        tarnvec::move(attrs->var_format));
  TokenStream companion = companion_tokens(input, ule_name, *split, unsized);
  Expected<DeriveInput> parsed = parse_generated_derive_input(companion);
  if (!parsed) {
    internal_error(
        "#[make_varule] generated a companion struct that does not parse: " +
        parsed.error().message);
  }
  varule::Parts varule_impl = varule::derive_parts(
      *parsed, unsized.varule_validator(), varule::Struct::Companion);

  // The item, the companion and its size constant, which users may name;
  // then every impl in one block.
  TokenStream output = to_tokens(input);
  // The parsed companion writes back as exactly the tokens it came from.
  append(output, tarnvec::move(companion));
  append(output, tarnvec::move(varule_impl.size_constant));
  TokenStream impls;
  if (Optional<TokenStream> getters = unsized.maybe_multi_getters()) {
    quote_into(impls, R"rust(impl $ule_name { $getters })rust",
               {{"ule_name", ule_name}, {"getters", tarnvec::move(*getters)}});
  }
  append(impls,
         make_encode_impl(split->sized, unsized, name, ule_name, lt_bound));
  append(impls,
         make_tf_and_from_impl(split->sized, unsized, input.fields, name,
                               ule_name, lt, input.span, attrs->skip_from));
  append(impls, tarnvec::move(varule_impl.impl));
  append(impls, make_ord_impls(name_ty, ule_name, *attrs));
  append(impls, make_eq_impls(ule_name));
  append(impls, make_kv_impl(ule_name, *attrs));
  append(impls, make_serde_items(name_ty, ule_name, *attrs));
  append(impls, make_debug_impl(name_ty, ule_name, *attrs));
  append(impls, make_toowned_impl(ule_name, *attrs));
  append(impls, make_hash_impl(ule_name, *attrs));
  append(output, utils::in_anonymous_const(tarnvec::move(impls)));
  return output;
}

}  // namespace

TokenStream make_varule_impl(Token ule_name, DeriveInput input) {
  Expected<TokenStream> output = expand(ule_name, input);
  if (!output) return utils::driver_error(output.error(), tarnvec::move(input));
  return tarnvec::move(*output);
}

}  // namespace tarnvec::make_varule
