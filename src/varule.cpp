// `#[derive(VarULE)]`: validation of a packed struct with an unsized last
// field, and the rebuilding of its wide pointer from the tail's.
#include "varule.h"

#include <utility>

#include "syntax/printer.h"
#include "syntax/quote.h"
#include "syntax/str.h"
#include "ule.h"
#include "utils.h"

namespace tarnvec::varule {

namespace {

TokenStream error_tokens(const char* message, SpanRange span) {
  return to_compile_error({message, span});
}

// Whether `ty` is plainly unsized: `str`, a slice or a trait object.
bool is_plainly_unsized(const Type& ty) {
  switch (ty.kind) {
    case Type::Kind::Slice:
    case Type::Kind::TraitObject:
      return true;
    case Type::Kind::Paren:
      return is_plainly_unsized(ty.elems[0]);
    case Type::Kind::Path:
      return ty.qself.empty() && !ty.path.leading_colon &&
             ty.path.segments.size() == 1 &&
             ty.path.segments[0].args_kind == PathSegment::Args::None &&
             ty.path.segments[0].ident.is_ident("str");
    default:
      return false;
  }
}

// `__IMPL_VarULE_FOR_Foo_ULE_SIZE`. A raw name such as `r#type` contributes
// only `type`: `r#` inside an identifier would not be one.
Token ule_size_ident(const Token& name) {
  String text = "__IMPL_VarULE_FOR_";
  text += name.text;
  text += "_ULE_SIZE";
  return make_ident(text);
}

}  // namespace

TokenStream derive_impl(const DeriveInput& input,
                        Optional<TokenStream> tail_validator) {
  if (!utils::ReprInfo::compute(input.attrs).cpacked_or_transparent()) {
    return error_tokens(
        "derive(VarULE) must be applied to a #[repr(C, packed)] or "
        "#[repr(transparent)] type",
        input.span);
  }
  if (!input.generics.params.empty()) {
    return error_tokens(
        "derive(VarULE) must be applied to a struct without any generics",
        input.generics.span());
  }
  if (input.kind != DataKind::Struct) {
    return error_tokens("derive(VarULE) must be applied to a struct",
                        input.span);
  }
  const Array<Field>& all_fields = input.fields.fields;
  if (all_fields.empty()) {
    return error_tokens("derive(VarULE) must be applied to a non-empty struct",
                        input.span);
  }
  // The compiler refuses such a struct too, but the generated code would
  // add an error for each field out of place.
  for (std::size_t i = 0; i + 1 < all_fields.size(); ++i) {
    const Type& ty = all_fields[i].ty;
    if (!is_plainly_unsized(ty)) continue;
    String message = "derive(VarULE) needs the unsized field last: `";
    message += to_string(ty.tokens);
    message +=
        "` has no fixed size, so it must be the struct's last field, after "
        "the fixed-size ones";
    return to_compile_error({std::move(message), span_of(ty.tokens)});
  }

  std::size_t sized_count = all_fields.size() - 1;
  Array<utils::FieldInfo> sized =
      utils::FieldInfo::make_list(all_fields.data(), sized_count);
  const TokenStream& last_ty = all_fields.back().ty.tokens;

  // With no sized fields this is `const __TARNVEC_ZERO: usize = 0;` and
  // `__TARNVEC_ZERO`.
  auto [validators, remaining_offset] = ule::generate_ule_validators(sized);
  Token ule_size = ule_size_ident(input.ident);

  TokenStream default_tail_validator;
  if (!tail_validator) {
    utils::FieldInfo last =
        utils::FieldInfo::new_for_field(all_fields.back(), sized_count);
    TokenStream validate = quote_at(
        utils::type_span(all_fields.back().ty),
        R"rust(<$last_ty as ::tarnvec::ule::VarULE>::validate_bytes)rust",
        {{"last_ty", last_ty}});
    default_tail_validator = quote(R"rust(
        if let ::core::result::Result::Err(cause) = $validate(last_field_bytes) {
            return ::core::result::Result::Err(::tarnvec::ule::UleError::in_field::<Self>($field, $last_ty_text, cause));
        }
    )rust",
                                   {{"validate", std::move(validate)},
                                    {"last_ty_text", utils::type_text_literal(last_ty)},
                                    {"field", last.name_literal()}});
  }
  const TokenStream& tail =
      tail_validator ? *tail_validator : default_tail_validator;

  TokenStream size_terms;
  for (const utils::FieldInfo& field : sized) {
    quote_into(size_terms, R"rust(+ ::core::mem::size_of::<$ty>())rust",
               {{"ty", field.field->ty.tokens}});
  }

  TokenStream out = quote(R"rust(const $ule_size: usize = 0 $size_terms;)rust",
                          {{"ule_size", ule_size}, {"size_terms", size_terms}});
  // `__TARNVEC_FatPtr` is declared in a body where the tail type is resolved,
  // hence the reserved prefix.
  quote_into(out, R"rust(
      unsafe impl ::tarnvec::ule::VarULE for $name {
          #[inline]
          fn validate_bytes(bytes_one: &[u8]) -> ::core::result::Result<(), ::tarnvec::ule::UleError> {
              ::core::debug_assert_eq!($remaining_offset, $ule_size);
              let ::core::option::Option::Some(last_field_bytes) = bytes_one.get($remaining_offset..) else {
                  return ::core::result::Result::Err(::tarnvec::ule::UleError::parse::<Self>());
              };
              $validators
              $tail_validator
              ::core::result::Result::Ok(())
          }
          #[inline]
          #[allow(clippy::transmute_undefined_repr, reason = "This is the only way to do this until ptr metadata stabilizes")]
          unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
              #[repr(C)]
              struct __TARNVEC_FatPtr {
                  ptr: usize,
                  metadata: usize
              }
              const {
                  ::core::assert!(::core::mem::size_of::<__TARNVEC_FatPtr>() == ::core::mem::size_of::<&$last_ty>());
                  ::core::assert!(::core::mem::align_of::<__TARNVEC_FatPtr>() == ::core::mem::align_of::<&$last_ty>());
              }
              let unsized_bytes = bytes.get_unchecked($ule_size..);
              let unsized_ref = <$last_ty as ::tarnvec::ule::VarULE>::from_bytes_unchecked(unsized_bytes);
              let __TARNVEC_FatPtr { metadata, .. } = ::core::mem::transmute::<&$last_ty, __TARNVEC_FatPtr>(unsized_ref);
              let entire_struct_as_slice: *const [u8] = ::core::ptr::slice_from_raw_parts(bytes.as_ptr(), metadata);
              &*(entire_struct_as_slice as *const Self)
          }
      }
  )rust",
             {{"name", input.ident},
              {"remaining_offset", remaining_offset},
              {"ule_size", ule_size},
              {"validators", std::move(validators)},
              {"tail_validator", tail},
              {"last_ty", last_ty}});
  return out;
}

}  // namespace tarnvec::varule
