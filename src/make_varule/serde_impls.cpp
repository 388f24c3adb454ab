// Serialization of the companion. Human-readable formats see the struct's
// own form; compact formats see the companion's bytes, which a borrowed
// companion is read from without copying.
#include "make_varule/generators.h"
#include "syntax/quote.h"
#include "syntax/str.h"

namespace tarnvec::make_varule {

TokenStream make_serialize_impl(const TokenStream& name, const Token& ule_name,
                                const utils::TarnVecAttrs& attrs) {
  if (!attrs.serialize) return {};
  return quote(
      R"rust(
        impl ::tarnvec::__tarnvec_internal_reexport::serde::Serialize for $ule_name {
          fn serialize<__TARNVEC_S>(&self, __tarnvec_serializer: __TARNVEC_S) -> ::core::result::Result<__TARNVEC_S::Ok, __TARNVEC_S::Error>
          where
            __TARNVEC_S: ::tarnvec::__tarnvec_internal_reexport::serde::Serializer
          {
            if __tarnvec_serializer.is_human_readable() {
              let __tarnvec_this = <$name as ::tarnvec::__tarnvec_internal_reexport::TarnFrom<$ule_name>>::tarn_from(self);
              <$name as ::tarnvec::__tarnvec_internal_reexport::serde::Serialize>::serialize(&__tarnvec_this, __tarnvec_serializer)
            } else {
              __tarnvec_serializer.serialize_bytes(::tarnvec::ule::VarULE::as_bytes(self))
            }
          }
        }
      )rust",
      {{"name", name}, {"ule_name", ule_name}});
}

// The generic parameters carry the reserved prefix: the struct or its
// companion may be named `S` or `D`.
//
// The owned form never panics on input: a value too large for its index
// format is a deserialization error, and compact formats may hand over
// owned bytes as well as borrowed ones.
TokenStream make_deserialize_impls(const TokenStream& name,
                                   const Token& ule_name,
                                   const utils::TarnVecAttrs& attrs) {
  if (!attrs.deserialize) return {};
  Token message = make_string_literal(
      "&" + ule_name.text + " can only deserialize in zero-copy ways");
  return quote(
      R"rust(
        impl<'de> ::tarnvec::__tarnvec_internal_reexport::serde::Deserialize<'de> for ::tarnvec::__tarnvec_internal_reexport::boxed::Box<$ule_name> {
          fn deserialize<__TARNVEC_D>(__tarnvec_deserializer: __TARNVEC_D) -> ::core::result::Result<Self, __TARNVEC_D::Error>
          where
            __TARNVEC_D: ::tarnvec::__tarnvec_internal_reexport::serde::Deserializer<'de>
          {
            if __tarnvec_deserializer.is_human_readable() {
              let __tarnvec_this = <$name as ::tarnvec::__tarnvec_internal_reexport::serde::Deserialize>::deserialize(__tarnvec_deserializer)?;
              ::tarnvec::ule::try_encode_varule_to_box(&__tarnvec_this).map_err(::tarnvec::__tarnvec_internal_reexport::serde::de::Error::custom)
            } else {
              ::tarnvec::__tarnvec_internal_reexport::deserialize_boxed_varule::<$ule_name, __TARNVEC_D>(__tarnvec_deserializer)
            }
          }
        }
        impl<'a, 'de: 'a> ::tarnvec::__tarnvec_internal_reexport::serde::Deserialize<'de> for &'a $ule_name {
          fn deserialize<__TARNVEC_D>(__tarnvec_deserializer: __TARNVEC_D) -> ::core::result::Result<Self, __TARNVEC_D::Error>
          where
            __TARNVEC_D: ::tarnvec::__tarnvec_internal_reexport::serde::Deserializer<'de>
          {
            if !__tarnvec_deserializer.is_human_readable() {
              let __tarnvec_bytes = <&[u8] as ::tarnvec::__tarnvec_internal_reexport::serde::Deserialize<'de>>::deserialize(__tarnvec_deserializer)?;
              <$ule_name as ::tarnvec::ule::VarULE>::parse_bytes(__tarnvec_bytes).map_err(::tarnvec::__tarnvec_internal_reexport::serde::de::Error::custom)
            } else {
              ::core::result::Result::Err(::tarnvec::__tarnvec_internal_reexport::serde::de::Error::custom($message))
            }
          }
        }
      )rust",
      {{"name", name}, {"ule_name", ule_name}, {"message", message}});
}

// The serialization items go through the runtime's `if_serde!`, which
// emits them when its `serde` feature is on and its first group otherwise:
// one error at the option word that asked for them, naming the feature,
// instead of the unresolved paths of the items. Every token of that error
// carries the word's span, so that the compiler points there.
TokenStream make_serde_items(const TokenStream& name, const Token& ule_name,
                             const utils::TarnVecAttrs& attrs) {
  TokenStream items = make_serialize_impl(name, ule_name, attrs);
  append(items, make_deserialize_impls(name, ule_name, attrs));
  if (items.empty() || !attrs.serde_word) return items;
  const Token& word = *attrs.serde_word;
  SpanId at = span_of(word).first;
  Token message = make_string_literal(
      "#[tarnvec::derive(" + word.text +
          ")] needs the `serde` feature of the runtime: add "
          "`features = [\"serde\"]` to the `tarnvec` dependency in "
          "Cargo.toml",
      at);
  TokenStream refusal =
      quote_at(at, R"rust(::core::compile_error!($message);)rust",
               {{"message", message}});
  return quote(
      R"rust(
        ::tarnvec::__tarnvec_internal_reexport::if_serde! {
          { $refusal }
          $items
        }
      )rust",
      {{"refusal", refusal}, {"items", items}});
}

}  // namespace tarnvec::make_varule
