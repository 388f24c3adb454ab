// `#[make_ule]` on a struct: a packed companion struct of the fields' byte
// forms, its ULE implementation (through derive(ULE)), the AsULE conversion,
// and the optional ordering and hashing of companion values.

#include "make_ule.h"
#include "syntax/array.h"
#include "syntax/moves.h"
#include "syntax/parse.h"
#include "syntax/quote.h"
#include "syntax/str.h"
#include "ule.h"

namespace tarnvec::make_ule {
namespace {

// The field-by-field `to_unaligned` and `from_unaligned` initialisers.
Pair<TokenStream, TokenStream> conversion_inits(
    const Array<utils::FieldInfo>& infos, const Fields& fields) {
  Array<TokenStream> to_entries;
  Array<TokenStream> from_entries;
  to_entries.reserve(infos.size());
  from_entries.reserve(infos.size());
  for (const utils::FieldInfo& info : infos) {
    // `setter` is `name:` for a named field and nothing for a positional
    // one; `accessor` is the name or the unsuffixed position.
    TokenStream setter = info.setter();
    const TokenStream& ty = info.field->ty.tokens;
    SpanId at = utils::type_span(info.field->ty);
    TokenStream to =
        quote_at(at, R"rust(<$ty as __tarnvec_ule::AsULE>::to_unaligned)rust",
                 {{"ty", ty}});
    TokenStream from =
        quote_at(at, R"rust(<$ty as __tarnvec_ule::AsULE>::from_unaligned)rust",
                 {{"ty", ty}});
    to_entries.push_back(
        quote(R"rust($setter $to(self.$accessor))rust",
              {{"setter", setter}, {"to", to}, {"accessor", info.accessor}}));
    from_entries.push_back(quote(
        R"rust($setter $from(__tarnvec_unaligned.$accessor))rust",
        {{"setter", setter}, {"from", from}, {"accessor", info.accessor}}));
  }
  return {utils::wrap_field_inits(to_entries, fields),
          utils::wrap_field_inits(from_entries, fields)};
}

// A type written as one of the fixed-size numbers, `bool` or `char`, or an
// array of them: the runtime gives these byte forms, so a bound on them would
// always hold and only cost each item a predicate. A user's own type of such
// a name only loses the shorter report.
bool is_primitive_name(const Token& token) {
  static constexpr const char* kNames[] = {"u8",  "u16", "u32",  "u64", "u128",
                                           "i8",  "i16", "i32",  "i64", "i128",
                                           "f32", "f64", "bool", "char"};
  for (const char* name : kNames) {
    if (token.is_ident(name)) return true;
  }
  return false;
}

bool has_builtin_byte_form(const TokenStream& ty) {
  if (ty.size() != 1) return false;
  if (ty[0].is_group(Delimiter::Bracket)) {
    const TokenStream& inner = ty[0].children;
    return inner.size() >= 3 && is_primitive_name(inner[0]) &&
           inner[1].is_punct(';');
  }
  return is_primitive_name(ty[0]);
}

// Whether the type can have a byte form and be named, as written, on the
// left of a where-clause predicate: a path (not a trait written as one,
// `Fn(A) -> B`), an array, a tuple or a macro call. Trait objects, `impl`
// types, function pointers, pointers, `!` and `_` have none, and some of
// them cannot stand there (`A + B`); a type in needless parentheses would
// repeat the compiler's warning about them. The compiler reports these as
// it did before.
bool takes_byte_form_bound(const Type& ty) {
  switch (ty.kind) {
    case Type::Kind::Path:
      for (const PathSegment& segment : ty.path.segments) {
        if (segment.args_kind == PathSegment::Args::Parenthesized) {
          return false;
        }
      }
      return true;
    case Type::Kind::Array:
    case Type::Kind::Tuple:
    case Type::Kind::Macro:
      return true;
    default:
      return false;
  }
}

}  // namespace

// A repeated predicate costs the compiler again and is a repeated bound to
// lints, so each field type is named once.
Array<const Field*> bounded_field_types(const Fields& fields) {
  Array<const Field*> bounded;
  for (const Field& field : fields.fields) {
    if (!takes_byte_form_bound(field.ty) ||
        has_builtin_byte_form(field.ty.tokens)) {
      continue;
    }
    bool repeated = false;
    for (const Field* seen : bounded) {
      if (same_text(seen->ty.tokens, field.ty.tokens)) {
        repeated = true;
        break;
      }
    }
    if (!repeated) bounded.push_back(&field);
  }
  return bounded;
}

TokenStream field_byte_form_bounds(const Array<const Field*>& bounded) {
  TokenStream predicates;
  for (const Field* field : bounded) {
    append(
        predicates,
        quote_at(utils::type_span(field->ty),
                 R"rust(for<'__tarnvec> $ty: ::tarnvec::ule::EqByteForm,)rust",
                 {{"ty", field->ty.tokens}}));
  }
  if (predicates.empty()) return {};
  return quote(R"rust(where $predicates)rust", {{"predicates", predicates}});
}

TokenStream field_byte_form_check(const Array<const Field*>& bounded) {
  // A never-called function's signature: the compiler checks it with the
  // declarations, and unlike a struct it has no `Self` that a field type
  // naming `Self` would take for its own. Each parameter carries the ends of
  // its field's type, which is what the compiler underlines, there and in
  // the function's body, so the two reports fold into one.
  TokenStream params;
  for (const Field* field : bounded) {
    TokenStream param = quote_at(
        utils::type_span(field->ty),
        R"rust(_: ::core::marker::PhantomData<<$ty as ::tarnvec::ule::AsULE>::ULE>)rust",
        {{"ty", field->ty.tokens}});
    if (!field->ty.tokens.empty()) {
      param.back().span = field->ty.tokens.back().span;
    }
    append(params, tarnvec::move(param));
    params.push_back(make_punct(','));
  }
  if (params.empty()) return {};
  return quote(R"rust(
      const _: () = {
          #[allow(dead_code)]
          fn __tarnvec_field_types($params) {}
      };
  )rust",
               {{"params", tarnvec::move(params)}});
}

Expected<Generated> make_ule_struct_impl(
    const Token& name, const Token& ule_name, const DeriveInput& input,
    const Fields& fields, const utils::TarnVecAttrs& attrs,
    const TokenStream& bounds, const TokenStream& copy_bounds) {
  if (fields.kind == FieldsKind::Unit || fields.fields.empty()) {
    return Error{"#[make_ule] must be applied to a non-empty struct",
                 input.span};
  }
  if (Optional<Error> error = utils::find_variable_length_field(
          fields, "#[make_ule]", utils::written_name(ule_name))) {
    return tarnvec::move(*error);
  }

  Array<utils::FieldInfo> infos = utils::FieldInfo::make_list(fields.fields);
  // A tuple struct's where clause follows its fields.
  bool tuple = fields.kind == FieldsKind::Unnamed;
  Token doc = make_string_literal("[`ULE`](tarnvec::ule::ULE) type for [`" +
                                  utils::written_name(name) + "`]");
  TokenStream companion =
      quote(R"rust(
      #[repr($repr)]
      #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
      #[doc = $doc]
      #[allow(missing_docs)]
      $vis struct $ule_name $head_bounds $ule_fields $tail_bounds $semi
  )rust",
            {{"repr", utils::repr_for(fields)},
             {"doc", doc},
             {"vis", input.vis.tokens},
             {"ule_name", ule_name},
             {"head_bounds", tuple ? TokenStream{} : bounds},
             {"tail_bounds", tuple ? bounds : TokenStream{}},
             {"ule_fields",
              utils::wrap_field_inits(ule::make_ule_fields(infos), fields)},
             {"semi", utils::semi_for(fields)}});

  // Each field type gains a level of nesting inside `<$ty as ...>::ULE`.
  Expected<DeriveInput> parsed = parse_generated_derive_input(companion);
  if (!parsed) {
    internal_error(
        "#[make_ule] generated a companion struct that does not "
        "parse: " +
        parsed.error().message);
  }
  TokenStream ule_impl = ule::derive_impl(*parsed, ule::Layout::Packed);

  auto [to_inits, from_inits] = conversion_inits(infos, fields);
  TokenStream output = quote(R"rust(
      impl __tarnvec_ule::AsULE for $name $copy_bounds {
          type ULE = $ule_name;
          fn to_unaligned(self) -> Self::ULE { $ule_name $to_inits }
          fn from_unaligned(__tarnvec_unaligned: Self::ULE) -> Self { Self $from_inits }
      }
  )rust",
                             {{"name", name},
                              {"ule_name", ule_name},
                              {"copy_bounds", copy_bounds},
                              {"to_inits", tarnvec::move(to_inits)},
                              {"from_inits", tarnvec::move(from_inits)}});
  append(output, tarnvec::move(ule_impl));

  if (!attrs.skip_ord) {
    quote_into(output, R"rust(
        impl __tarnvec_cmp::PartialOrd for $ule_name $ord_bounds {
            fn partial_cmp(&self, __tarnvec_other: &Self) -> __tarnvec_Option<__tarnvec_cmp::Ordering> {
                __tarnvec_Some(__tarnvec_cmp::Ord::cmp(self, __tarnvec_other))
            }
        }
        impl __tarnvec_cmp::Ord for $ule_name $ord_bounds {
            fn cmp(&self, __tarnvec_other: &Self) -> __tarnvec_cmp::Ordering {
                let __tarnvec_this = <$name as __tarnvec_ule::AsULE>::from_unaligned(*self);
                let __tarnvec_other = <$name as __tarnvec_ule::AsULE>::from_unaligned(*__tarnvec_other);
                <$name as __tarnvec_cmp::Ord>::cmp(&__tarnvec_this, &__tarnvec_other)
            }
        }
    )rust",
               {{"name", name},
                {"ule_name", ule_name},
                {"ord_bounds", with_own_trait_bounds(bounds, name, true)}});
  }
  if (attrs.hash) {
    quote_into(output, R"rust(
        #[expect(clippy::derive_hash_xor_eq)]
        impl ::core::hash::Hash for $ule_name $bounds {
            fn hash<__TARNVEC_H>(&self, __tarnvec_state: &mut __TARNVEC_H) where __TARNVEC_H: ::core::hash::Hasher {
                ::core::hash::Hasher::write(__tarnvec_state, <$ule_name as __tarnvec_ule::ULE>::slice_as_bytes(&[*self]));
            }
        }
    )rust",
               {{"ule_name", ule_name}, {"bounds", bounds}});
  }
  // The parsed companion writes back as exactly the tokens it came from, so
  // those tokens are emitted as they are instead of being rebuilt.
  return Generated{tarnvec::move(companion), tarnvec::move(output)};
}

}  // namespace tarnvec::make_ule
