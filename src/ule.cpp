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

  std::vector<utils::FieldInfo> fields =
      utils::FieldInfo::make_list(input.fields.fields);
  auto [validators, end] = generate_ule_validators(fields);
  return quote(
      "unsafe impl tarnvec::ule::ULE for $name {"
      "  #[inline]"
      "  fn validate_bytes(bytes_all: &[u8])"
      "      -> Result<(), tarnvec::ule::UleError> {"
      "    const __TARNVEC_SIZE: usize = ::core::mem::size_of::<$name>();"
      "    #[expect(clippy::modulo_one)]"
      "    if bytes_all.len() % __TARNVEC_SIZE != 0 {"
      "      return Err(tarnvec::ule::UleError::length::<Self>("
      "          bytes_all.len()));"
      "    }"
      "    #[expect(clippy::indexing_slicing)]"
      "    for bytes_one in bytes_all.chunks_exact(__TARNVEC_SIZE) {"
      "      $validators"
      "      debug_assert_eq!($end, __TARNVEC_SIZE);"
      "    }"
      "    Ok(())"
      "  }"
      "}",
      {{"name", input.ident},
       {"validators", std::move(validators)},
       {"end", end}});
}

std::pair<TokenStream, Token> generate_ule_validators(
    const std::vector<utils::FieldInfo>& fields) {
  auto validator = [](const utils::FieldInfo& field, const Token& prev,
                      const Token& size) {
    return quote(
        "if let Some(bytes) = bytes_one.get($prev..$prev + $size) {"
        "  <$ty as tarnvec::ule::ULE>::validate_bytes(bytes)?;"
        "} else {"
        "  return Err(tarnvec::ule::UleError::parse::<Self>());"
        "}",
        {{"prev", prev}, {"size", size}, {"ty", field.field->ty.tokens}});
  };
  return utils::generate_per_field_offsets(fields, false, validator);
}

std::vector<TokenStream> make_ule_fields(
    const std::vector<utils::FieldInfo>& fields) {
  std::vector<TokenStream> declarations;
  declarations.reserve(fields.size());
  for (const utils::FieldInfo& field : fields) {
    TokenStream setter = field.setter();
    declarations.push_back(
        quote("$vis $setter <$ty as tarnvec::ule::AsULE>::ULE",
              {{"vis", field.field->vis.tokens},
               {"setter", setter},
               {"ty", field.field->ty.tokens}}));
  }
  return declarations;
}

}  // namespace tarnvec::ule
