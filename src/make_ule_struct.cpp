// `#[make_ule]` on a struct: a packed companion struct of the fields' byte
// forms, its ULE implementation (through derive(ULE)), the AsULE conversion,
// and the optional ordering and hashing of companion values.
#include <utility>

#include "make_ule.h"
#include "syntax/array.h"
#include "syntax/parse.h"
#include "syntax/quote.h"
#include "syntax/str.h"
#include "ule.h"

namespace tarnvec::make_ule {
namespace {

// The field-by-field `to_unaligned` and `from_unaligned` initialisers.
std::pair<TokenStream, TokenStream> conversion_inits(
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
        quote_at(at, R"rust(<$ty as ::tarnvec::ule::AsULE>::to_unaligned)rust",
                 {{"ty", ty}});
    TokenStream from = quote_at(
        at, R"rust(<$ty as ::tarnvec::ule::AsULE>::from_unaligned)rust",
        {{"ty", ty}});
    to_entries.push_back(
        quote(R"rust($setter $to(self.$accessor))rust",
              {{"setter", setter}, {"to", to}, {"accessor", info.accessor}}));
    from_entries.push_back(quote(
        R"rust($setter $from(unaligned.$accessor))rust",
        {{"setter", setter}, {"from", from}, {"accessor", info.accessor}}));
  }
  return {utils::wrap_field_inits(to_entries, fields),
          utils::wrap_field_inits(from_entries, fields)};
}

}  // namespace

Expected<TokenStream> make_ule_struct_impl(const Token& name,
                                           const Token& ule_name,
                                           const DeriveInput& input,
                                           const Fields& fields,
                                           const utils::TarnVecAttrs& attrs) {
  if (fields.kind == FieldsKind::Unit || fields.fields.empty()) {
    return Error{"#[make_ule] must be applied to a non-empty struct",
                 input.span};
  }
  if (Optional<Error> error = utils::find_variable_length_field(
          fields, "#[make_ule]", utils::written_name(ule_name))) {
    return std::move(*error);
  }

  Array<utils::FieldInfo> infos = utils::FieldInfo::make_list(fields.fields);
  Token doc = make_string_literal("[`ULE`](tarnvec::ule::ULE) type for [`" +
                                  utils::written_name(name) + "`]");
  TokenStream companion =
      quote(R"rust(
      #[repr($repr)]
      #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
      #[doc = $doc]
      #[allow(missing_docs)]
      $vis struct $ule_name $ule_fields $semi
  )rust",
            {{"repr", utils::repr_for(fields)},
             {"doc", doc},
             {"vis", input.vis.tokens},
             {"ule_name", ule_name},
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
  TokenStream ule_impl = ule::derive_impl(*parsed);

  auto [to_inits, from_inits] = conversion_inits(infos, fields);
  TokenStream output = quote(R"rust(
      impl ::tarnvec::ule::AsULE for $name {
          type ULE = $ule_name;
          fn to_unaligned(self) -> Self::ULE { $ule_name $to_inits }
          fn from_unaligned(unaligned: Self::ULE) -> Self { Self $from_inits }
      }
  )rust",
                             {{"name", name},
                              {"ule_name", ule_name},
                              {"to_inits", std::move(to_inits)},
                              {"from_inits", std::move(from_inits)}});
  // The parsed companion writes back as exactly the tokens it came from, so
  // those tokens are emitted as they are instead of being rebuilt.
  append(output, std::move(companion));
  append(output, std::move(ule_impl));

  if (!attrs.skip_ord) {
    quote_into(output, R"rust(
        impl ::core::cmp::PartialOrd for $ule_name {
            fn partial_cmp(&self, other: &Self) -> ::core::option::Option<::core::cmp::Ordering> {
                ::core::option::Option::Some(::core::cmp::Ord::cmp(self, other))
            }
        }
        impl ::core::cmp::Ord for $ule_name {
            fn cmp(&self, other: &Self) -> ::core::cmp::Ordering {
                let this = <$name as ::tarnvec::ule::AsULE>::from_unaligned(*self);
                let other = <$name as ::tarnvec::ule::AsULE>::from_unaligned(*other);
                <$name as ::core::cmp::Ord>::cmp(&this, &other)
            }
        }
    )rust",
               {{"name", name}, {"ule_name", ule_name}});
  }
  if (attrs.hash) {
    quote_into(output, R"rust(
        #[expect(clippy::derive_hash_xor_eq)]
        impl ::core::hash::Hash for $ule_name {
            fn hash<__TARNVEC_H>(&self, state: &mut __TARNVEC_H) where __TARNVEC_H: ::core::hash::Hasher {
                ::core::hash::Hasher::write(state, <$ule_name as ::tarnvec::ule::ULE>::slice_as_bytes(&[*self]));
            }
        }
    )rust",
               {{"ule_name", ule_name}});
  }
  return output;
}

}  // namespace tarnvec::make_ule
