// `#[derive(ULE)]`: the byte validator of a packed or transparent struct.
#include "ule.h"

#include "syntax/moves.h"
#include "syntax/quote.h"

namespace tarnvec::ule {

namespace {

TokenStream error_tokens(const char* message, SpanRange span) {
  return to_compile_error({message, span});
}

}  // namespace

// Each field's type is read off `Self` by a field access, so that the
// validator checks the type that is stored, whatever the tokens of its
// declaration would resolve to here. Its start is the end of the field
// before it, and `field_of` stops the build when the compiler placed the
// field elsewhere. The closure carries the span of the field's type, where
// the compiler then reports a type that is not a byte form.
FieldLets field_lets(const Array<utils::FieldInfo>& fields, TokenStream first) {
  FieldLets out;
  out.end = quote("0");
  for (const utils::FieldInfo& info : fields) {
    Token layout =
        utils::suffixed_ident("__tarnvec_field", info.index, kCallSite);
    SpanId at = utils::type_span(info.field->ty);
    // `first` keeps its own spans: only the closure's tokens are the type's.
    TokenStream access = quote_at(at, R"rust(|__tarnvec_s: &Self|)rust");
    TokenStream body = tarnvec::move(first);
    first = TokenStream{};
    append(body, quote_at(at, R"rust(__tarnvec_s.$accessor)rust",
                          {{"accessor", info.accessor}}));
    access.push_back(make_group(Delimiter::Brace, tarnvec::move(body), at));
    quote_into(out.lets, R"rust(
        let $layout = __tarnvec_ule::field_of($access, $start, __tarnvec_mem::offset_of!(Self, $accessor));
    )rust",
               {{"layout", layout},
                {"access", tarnvec::move(access)},
                {"accessor", info.accessor},
                {"start", tarnvec::move(out.end)}});
    quote_into(out.named, R"rust(($layout, $field),)rust",
               {{"layout", layout}, {"field", info.name_literal()}});
    out.end = quote(R"rust($layout.end)rust", {{"layout", layout}});
  }
  return out;
}

TokenStream every_field_pattern(const Array<Field>& fields) {
  // An exhaustive pattern of the struct as the compiler finally holds it:
  // a field that the macro never saw (one added by an attribute expanded
  // after it, such as a zero-sized uninhabited one, which no size or offset
  // check can see) is a compile error here instead of a field nobody
  // validates.
  TokenStream pattern;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    utils::FieldInfo info = utils::FieldInfo::new_for_field(fields[i], i);
    quote_into(pattern, R"rust($accessor: _,)rust",
               {{"accessor", info.accessor}});
  }
  return quote(R"rust(let Self { $pattern } = *__tarnvec_s;)rust",
               {{"pattern", tarnvec::move(pattern)}});
}

TokenStream derive_impl(const DeriveInput& input, Layout layout) {
  if (!utils::ReprInfo::compute(input.attrs).cpacked_or_transparent()) {
    return error_tokens(
        "derive(ULE) must be applied to a #[repr(C, packed)] or "
        "#[repr(transparent)] type",
        input.span);
  }
  if (!input.generics.params.empty()) {
    return error_tokens(
        "derive(ULE) must be applied to a struct without any generics",
        input.generics.span());
  }
  if (input.kind != DataKind::Struct) {
    return error_tokens("derive(ULE) must be applied to a struct", input.span);
  }
  if (input.fields.fields.empty()) {
    return error_tokens("derive(ULE) must be applied to a non-empty struct",
                        input.span);
  }
  if (Optional<Error> error = utils::find_variable_length_field(
          input.fields, "derive(ULE)", "...")) {
    return to_compile_error(*error);
  }

  Array<utils::FieldInfo> fields =
      utils::FieldInfo::make_list(input.fields.fields);
  // A companion is declared by the macros from the same fields in the same
  // output, so no later attribute can add one to it; a user's struct names
  // every field in a pattern, inside the first field's closure.
  TokenStream every_field;
  if (layout == Layout::Declared) {
    every_field = every_field_pattern(input.fields.fields);
  }
  FieldLets lets = field_lets(fields, tarnvec::move(every_field));
  // The validator relies on the layout that the macro saw: no padding, so the
  // fields' sizes add up to the struct's. The inline constant checks that
  // in every profile against what the compiler finally laid out (another
  // attribute may have changed the struct), and refuses a zero-sized
  // struct, whose values could not be counted in bytes, and one whose
  // alignment another attribute raised, whose values cannot start at any
  // byte. The sum is the chain of field ends: one expression
  // `0 + a + b + ...` over every field would nest as deep as the struct is
  // wide, and the compiler's stack overflows on one of ten thousand terms.
  // `validate_fields` splits the input at the last field's end, which the
  // constant has just found to be the struct's size, and checks every
  // field's range of every value with the field type's own validator.
  TokenStream out = quote(R"rust(
      unsafe impl __tarnvec_ule::ULE for $name $where {
          #[inline]
          fn validate_bytes(__tarnvec_all: &[u8]) -> __tarnvec_Result<(), __tarnvec_ule::UleError> {
              __tarnvec_ule::validate_fields(__tarnvec_all, const {
                  $lets
                  ::core::assert!(
                      __tarnvec_mem::size_of::<Self>() != 0 && $end == __tarnvec_mem::size_of::<Self>(),
                      "derive(ULE) requires a struct without padding and with a size: its size must be the sum of its fields' sizes, and not zero"
                  );
                  ::core::assert!(
                      __tarnvec_mem::align_of::<Self>() == 1,
                      "derive(ULE): the layout the validator computed does not match the struct's: it must have alignment 1, as a packed struct has"
                  );
                  [$named]
              })
          }
      }
  )rust",
                          {{"name", input.ident},
                           {"where", input.generics.where_clause},
                           {"lets", tarnvec::move(lets.lets)},
                           {"end", tarnvec::move(lets.end)},
                           {"named", tarnvec::move(lets.named)}});
  // A companion's impls go into its macro's block, with the others.
  if (layout == Layout::Packed) return out;
  return utils::in_anonymous_const(tarnvec::move(out));
}

Array<TokenStream> make_ule_fields(const Array<utils::FieldInfo>& fields) {
  Array<TokenStream> declarations;
  declarations.reserve(fields.size());
  for (const utils::FieldInfo& field : fields) {
    TokenStream setter = field.setter();
    declarations.push_back(
        quote_at(utils::type_span(field.field->ty),
                 R"rust($vis $setter <$ty as ::tarnvec::ule::AsULE>::ULE)rust",
                 {{"vis", field.field->vis.tokens},
                  {"setter", setter},
                  {"ty", field.field->ty.tokens}}));
  }
  return declarations;
}

}  // namespace tarnvec::ule
