// `#[derive(ULE)]`: the byte validator of a packed or transparent struct.
#include "ule.h"

#include "syntax/quote.h"

namespace tarnvec::ule {

namespace {

TokenStream error_tokens(const char* message, SpanRange span) {
  return to_compile_error({message, span});
}

}  // namespace

TokenStream derive_impl(const DeriveInput& input) {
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
  auto [validators, end] = generate_ule_validators(fields);
  // The validator relies on the layout that the macro saw: no padding, so the
  // fields' sizes add up to the struct's. One constant checks that in every
  // profile against what the compiler finally laid out (another attribute
  // may have changed the struct), and refuses a zero-sized struct, whose
  // values could not be counted in bytes. It is one assertion for both
  // because each costs the compiler a chain of macro expansions in every
  // derive. The sum is the validators' chain of offset constants: one
  // expression `0 + a + b + ...` over every field would nest as deep as the
  // struct is wide, and the compiler's stack overflows on one of ten
  // thousand terms.
  return quote(R"rust(
      unsafe impl ::tarnvec::ule::ULE for $name {
          #[inline]
          fn validate_bytes(bytes_all: &[u8]) -> ::core::result::Result<(), ::tarnvec::ule::UleError> {
              const __TARNVEC_SIZE: usize = ::core::mem::size_of::<$name>();
              #[expect(clippy::modulo_one)]
              if bytes_all.len() % __TARNVEC_SIZE != 0 {
                  return ::core::result::Result::Err(::tarnvec::ule::UleError::length::<Self>(bytes_all.len()));
              }
              #[expect(clippy::indexing_slicing)]
              for bytes_one in bytes_all.chunks_exact(__TARNVEC_SIZE) {
                  $validators
                  const _: () = ::core::assert!(
                      __TARNVEC_SIZE != 0 && $end == __TARNVEC_SIZE,
                      "derive(ULE) requires a struct without padding and with a size: its size must be the sum of its fields' sizes, and not zero"
                  );
              }
              ::core::result::Result::Ok(())
          }
      }
  )rust",
               {{"name", input.ident},
                {"validators", std::move(validators)},
                {"end", end}});
}

std::pair<TokenStream, Token> generate_ule_validators(
    const Array<utils::FieldInfo>& fields) {
  auto validator = [](const utils::FieldInfo& field, const Token& prev,
                      const Token& size) {
    TokenStream validate =
        quote_at(utils::type_span(field.field->ty),
                 R"rust(<$ty as ::tarnvec::ule::ULE>::validate_bytes)rust",
                 {{"ty", field.field->ty.tokens}});
    return quote(
        R"rust(
        if let ::core::option::Option::Some(bytes) = bytes_one.get($prev..$prev + $size) {
            if let ::core::result::Result::Err(cause) = $validate(bytes) {
                return ::core::result::Result::Err(::tarnvec::ule::UleError::in_field::<Self, $ty>($field, cause));
            }
        } else {
            return ::core::result::Result::Err(::tarnvec::ule::UleError::parse::<Self>());
        }
    )rust",
        {{"prev", prev},
         {"size", size},
         {"validate", std::move(validate)},
         {"ty", field.field->ty.tokens},
         {"field", field.name_literal()}});
  };
  return utils::generate_per_field_offsets(fields, false, validator);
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
