// `#[derive(ULE)]`: the byte validator of a packed or transparent struct.
#include "ule.h"

#include "syntax/quote.h"

namespace tarnvec::ule {

namespace {

TokenStream error_tokens(const char* message, SpanRange span) {
  return to_compile_error({message, span});
}

// One field's check inside the loop over elements: its bytes by range, its
// own validator, and its error wrapped with the field's name.
TokenStream field_validator(const utils::FieldInfo& field, const Token& prev,
                            const Token& size) {
  TokenStream validate =
      quote_at(utils::type_span(field.field->ty),
               R"rust(<$ty as ::tarnvec::ule::ULE>::validate_bytes)rust",
               {{"ty", field.field->ty.tokens}});
  return quote(R"rust(
      if let ::core::option::Option::Some(bytes) = bytes_one.get($prev..$prev + $size) {
          if let ::core::result::Result::Err(cause) = $validate(bytes) {
              return ::core::result::Result::Err(::tarnvec::ule::UleError::in_field::<Self>($field, $ty_text, cause));
          }
      } else {
          return ::core::result::Result::Err(::tarnvec::ule::UleError::parse::<Self>());
      }
  )rust",
               {{"prev", prev},
                {"size", size},
                {"validate", std::move(validate)},
                {"ty_text", utils::type_text_literal(field.field->ty.tokens)},
                {"field", field.name_literal()}});
}

}  // namespace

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
  TokenStream checks;
  auto [offsets, end] = utils::generate_per_field_offsets(
      fields, false,
      [&](const utils::FieldInfo& field, const Token& prev, const Token& size) {
        append(checks, field_validator(field, prev, size));
        return TokenStream{};
      });
  // The validator relies on the layout that the macro saw: no padding, so the
  // fields' sizes add up to the struct's. One constant checks that in every
  // profile against what the compiler finally laid out (another attribute
  // may have changed the struct), and refuses a zero-sized struct, whose
  // values could not be counted in bytes. It is one assertion for both
  // because each costs the compiler a chain of macro expansions in every
  // derive. The sum is the chain of offset constants: one expression
  // `0 + a + b + ...` over every field would nest as deep as the struct is
  // wide, and the compiler's stack overflows on one of ten thousand terms.
  // A companion is packed by construction, so its size is that sum; naming
  // the companion there instead would report a field type without a byte
  // form a second time, through the companion's bounds.
  TokenStream size = layout == Layout::Packed
                         ? TokenStream{end}
                         : quote(R"rust(::core::mem::size_of::<$name>())rust",
                                 {{"name", input.ident}});
  return quote(R"rust(
      unsafe impl ::tarnvec::ule::ULE for $name $where {
          #[inline]
          fn validate_bytes(bytes_all: &[u8]) -> ::core::result::Result<(), ::tarnvec::ule::UleError> {
              $offsets
              const __TARNVEC_SIZE: usize = $size;
              const _: () = ::core::assert!(
                  __TARNVEC_SIZE != 0 && $end == __TARNVEC_SIZE,
                  "derive(ULE) requires a struct without padding and with a size: its size must be the sum of its fields' sizes, and not zero"
              );
              #[expect(clippy::modulo_one)]
              if bytes_all.len() % __TARNVEC_SIZE != 0 {
                  return ::core::result::Result::Err(::tarnvec::ule::UleError::length::<Self>(bytes_all.len()));
              }
              #[expect(clippy::indexing_slicing)]
              for bytes_one in bytes_all.chunks_exact(__TARNVEC_SIZE) {
                  $checks
              }
              ::core::result::Result::Ok(())
          }
      }
  )rust",
               {{"name", input.ident},
                {"where", input.generics.where_clause},
                {"offsets", std::move(offsets)},
                {"size", std::move(size)},
                {"checks", std::move(checks)},
                {"end", end}});
}

std::pair<TokenStream, Token> generate_ule_validators(
    const Array<utils::FieldInfo>& fields) {
  return utils::generate_per_field_offsets(
      fields, false,
      [](const utils::FieldInfo& field, const Token& prev, const Token& size) {
        return field_validator(field, prev, size);
      });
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
