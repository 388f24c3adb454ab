// `#[derive(VarULE)]`: validation of a packed struct with an unsized last
// field, and the rebuilding of its wide pointer from the tail's.
#include "varule.h"

#include "syntax/moves.h"
#include "syntax/printer.h"
#include "syntax/quote.h"
#include "syntax/str.h"
#include "ule.h"
#include "utils.h"

namespace tarnvec::varule {

namespace {

// Whether `ty` is plainly unsized: `str`, a slice or a trait object.
bool is_plainly_unsized(const Type& ty) {
  // Judged by spelling alone, since a macro cannot resolve names. An alias of `str`, or a longer
  // path to it, falls through to false and is left for the compiler to refuse.
  switch (ty.kind) {
    case Type::Kind::Slice:
    case Type::Kind::TraitObject:
      return true;
    // `(str)` is the same type as `str`, so the answer comes from the type inside the parentheses.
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

Parts derive_parts(const DeriveInput& input,
                   Optional<TokenStream> tail_validator, Struct whose) {
  auto error_tokens = [](const char* message, SpanRange span) {
    return Parts{to_compile_error({message, span}), {}};
  };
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
    return Parts{to_compile_error({tarnvec::move(message), span_of(ty.tokens)}),
                 {}};
  }

  std::size_t sized_count = all_fields.size() - 1;
  Array<utils::FieldInfo> sized =
      utils::FieldInfo::make_list(all_fields.data(), sized_count);

  const Token& name = input.ident;
  Token ule_size = ule_size_ident(name);
  // The validator reads the tail from where its sized fields end, and
  // `from_bytes_unchecked` from `$ule_size`. Those are the same place
  // without a check: `field_of` stops the build unless each field starts
  // where the compiler placed it, so the last sized field's end is its
  // offset plus its size, which is what `$ule_size` adds up too.
  utils::FieldInfo last =
      utils::FieldInfo::new_for_field(all_fields.back(), sized_count);
  // The unsized field as the struct holds it, at the span of its type,
  // where the compiler reports a tail without a byte form; the closure is
  // never called. Both methods ask for it in the same words, so that such
  // an error is reported once.
  TokenStream tail_of = quote(
      R"rust(__tarnvec_ule::tail_of($access))rust",
      {{"access",
        quote_at(utils::type_span(all_fields.back().ty),
                 R"rust(|__tarnvec_s: &$name| { &__tarnvec_s.$accessor })rust",
                 {{"name", name}, {"accessor", last.accessor}})}});

  TokenStream default_tail_validator;
  if (!tail_validator) {
    default_tail_validator =
        quote(R"rust(
        const __TARNVEC_TAIL: __tarnvec_ule::TailOf = $tail_of;
        if let __tarnvec_Err(__tarnvec_cause) = (__TARNVEC_TAIL.validate)(__tarnvec_tail_bytes) {
            return __tarnvec_Err(__TARNVEC_TAIL.in_field($field, __tarnvec_cause));
        }
    )rust",
              {{"tail_of", tail_of}, {"field", last.name_literal()}});
  }
  const TokenStream& tail =
      tail_validator ? *tail_validator : default_tail_validator;

  // Where `from_bytes_unchecked` splits: the compiler's offset of the last
  // sized field and that field's size, which in a packed or transparent
  // struct is where the unsized field starts.
  TokenStream split = quote("0");
  if (!sized.empty()) {
    const utils::FieldInfo& before = sized.back();
    TokenStream access =
        quote_at(utils::type_span(before.field->ty),
                 R"rust(|__tarnvec_s: &$name| { __tarnvec_s.$accessor })rust",
                 {{"name", name}, {"accessor", before.accessor}});
    split = quote(
        R"rust(::tarnvec::ule::field_of($access, ::core::mem::offset_of!($name, $accessor), ::core::mem::offset_of!($name, $accessor)).end)rust",
        {{"access", tarnvec::move(access)},
         {"name", name},
         {"accessor", before.accessor}});
  }

  // `from_bytes_unchecked` hands out the bytes as a reference to the
  // struct, which another attribute could have given an alignment above 1
  // (and trailing padding past the bytes) after this macro read it. An
  // unsized struct has no `align_of`; the inline constant in the validator
  // reads it off a reference to the struct with an empty unsized field,
  // made over zeroed bytes as long as the sized fields. The compiler alone
  // evaluates it, and only the type's alignment is taken from it: with
  // alignment 1 the reference is aligned, and any other is refused.
  Parts out;
  out.size_constant =
      quote(R"rust(const $ule_size: usize = $split;)rust",
            {{"ule_size", ule_size}, {"split", tarnvec::move(split)}});
  // A companion is declared by the macro from the same fields in the same
  // output, so no later attribute can add one to it; a user's struct names
  // every field in a pattern, inside the first sized field's closure, or
  // in a closure of its own without one.
  TokenStream every_field;
  if (whose == Struct::Declared) {
    every_field = ule::every_field_pattern(all_fields);
  }
  TokenStream every_field_alone;
  TokenStream prefix;
  if (sized.empty()) {
    if (!every_field.empty()) {
      every_field_alone =
          quote(R"rust(let _ = |__tarnvec_s: &Self| { $pattern };)rust",
                {{"pattern", tarnvec::move(every_field)}});
    }
  } else {
    // `validate_prefix` checks each sized field's range of the value with
    // the validator of the field type read off `Self`; the ranges end at
    // `$ule_size`, which the value has been found to reach. The block is an
    // inline constant, not a constant item: it sees `Self`, so a field type
    // without a byte form is not reported again through other bounds.
    ule::FieldLets lets = ule::field_lets(sized, tarnvec::move(every_field));
    prefix = quote(R"rust(
        __tarnvec_ule::validate_prefix(__tarnvec_one, const {
            $lets
            [$named]
        })?;
    )rust",
                   {{"lets", tarnvec::move(lets.lets)},
                    {"named", tarnvec::move(lets.named)}});
  }
  out.impl = quote(R"rust(
      unsafe impl __tarnvec_ule::VarULE for $name {
          #[inline]
          fn validate_bytes(__tarnvec_one: &[u8]) -> __tarnvec_Result<(), __tarnvec_ule::UleError> {
              const {
                  $every_field_alone
                  const __TARNVEC_PREFIX: &[u8] = &[0; $ule_size];
                  let __tarnvec_empty_tail = __tarnvec_ptr::slice_from_raw_parts(__TARNVEC_PREFIX.as_ptr(), 0) as *const Self;
                  ::core::assert!(
                      __tarnvec_mem::align_of_val(unsafe { &*__tarnvec_empty_tail }) == 1,
                      "derive(VarULE): the layout the validator computed does not match the struct's: it must have alignment 1, as a packed struct has"
                  );
              }
              let __tarnvec_Some(__tarnvec_tail_bytes) = __tarnvec_one.get($ule_size..) else {
                  return __tarnvec_Err(__tarnvec_ule::UleError::parse::<Self>());
              };
              $prefix
              $tail_validator
              __tarnvec_Ok(())
          }
          #[inline]
          unsafe fn from_bytes_unchecked(__tarnvec_bytes: &[u8]) -> &Self {
              const __TARNVEC_TAIL: __tarnvec_ule::TailOf = $tail_of;
              let __tarnvec_metadata = (__TARNVEC_TAIL.metadata)(__tarnvec_bytes.get_unchecked($ule_size..));
              &*(__tarnvec_ptr::slice_from_raw_parts(__tarnvec_bytes.as_ptr(), __tarnvec_metadata) as *const Self)
          }
      }
  )rust",
                   {{"name", name},
                    {"ule_size", ule_size},
                    {"every_field_alone", tarnvec::move(every_field_alone)},
                    {"prefix", tarnvec::move(prefix)},
                    {"tail_validator", tail},
                    {"tail_of", tarnvec::move(tail_of)}});
  return out;
}

TokenStream derive_impl(const DeriveInput& input) {
  Parts parts = derive_parts(input, kNone, Struct::Declared);
  append(parts.size_constant,
         utils::in_anonymous_const(tarnvec::move(parts.impl)));
  return tarnvec::move(parts.size_constant);
}

}  // namespace tarnvec::varule
