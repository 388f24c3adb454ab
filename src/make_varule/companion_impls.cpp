// Equality, ordering, map-key, debug, ownership and hashing of the
// companion. Equality and hashing read its bytes; ordering and debug output
// borrow it back as the struct and defer to the struct's own traits.
#include "make_varule/generators.h"
#include "syntax/quote.h"

namespace tarnvec::make_varule {

// Builds the companion's trait impls as separate token streams, which the attributes switch on or
// off. Equality is unconditional, ordering, map-key and ownership impls appear unless skipped, and
// debug and hashing only on request; a switched-off generator returns empty tokens. The ordering
// and debug impls compile only if the struct's `TarnFrom` impl is generated too.
TokenStream make_eq_impls(const Token& ule_name) {
  return quote(
      R"rust(
        impl __tarnvec_cmp::PartialEq for $ule_name {
          fn eq(&self, __tarnvec_other: &Self) -> bool {
            <Self as __tarnvec_ule::VarULE>::as_bytes(&self) == <Self as __tarnvec_ule::VarULE>::as_bytes(&__tarnvec_other)
          }
        }
        impl __tarnvec_cmp::Eq for $ule_name {}
      )rust",
      {{"ule_name", ule_name}});
}

// `PartialOrd` calls `Ord::cmp` by its full path: a multi-field tail may
// have a getter named `cmp`.
TokenStream make_ord_impls(const TokenStream& name, const Token& ule_name,
                           const utils::TarnVecAttrs& attrs) {
  // Both ordering impls go together, since `partial_cmp` is written in terms of `Ord::cmp`.
  if (attrs.skip_ord) return {};
  // Decoding first keeps the struct's own order, which bytes need not follow: if 256 were stored
  // as 00 01 and 1 as 01 00, comparing bytes would put 256 before 1.
  return quote(
      R"rust(
        impl __tarnvec_cmp::PartialOrd for $ule_name {
          fn partial_cmp(&self, __tarnvec_other: &Self) -> __tarnvec_Option<__tarnvec_cmp::Ordering> {
            __tarnvec_Some(__tarnvec_cmp::Ord::cmp(self, __tarnvec_other))
          }
        }
        impl __tarnvec_cmp::Ord for $ule_name {
          fn cmp(&self, __tarnvec_other: &Self) -> __tarnvec_cmp::Ordering {
            let __tarnvec_this = <$name as __tarnvec_reexport::TarnFrom<$ule_name>>::tarn_from(self);
            let __tarnvec_other = <$name as __tarnvec_reexport::TarnFrom<$ule_name>>::tarn_from(__tarnvec_other);
            <$name as __tarnvec_cmp::Ord>::cmp(&__tarnvec_this, &__tarnvec_other)
          }
        }
      )rust",
      {{"name", name}, {"ule_name", ule_name}});
}

TokenStream make_kv_impl(const Token& ule_name,
                         const utils::TarnVecAttrs& attrs) {
  if (attrs.skip_kv) return {};
  // `OwnedType` is the same box that the generated `ToOwned` impl names as `Owned`, so the two
  // should change together.
  return quote(
      R"rust(
        impl<'a> ::tarnvec::maps::TarnMapKV<'a> for $ule_name {
          type Container = ::tarnvec::VarTarnVec<'a, $ule_name>;
          type Slice = ::tarnvec::VarTarnSlice<$ule_name>;
          type GetType = $ule_name;
          type OwnedType = __tarnvec_reexport::boxed::Box<$ule_name>;
        }
      )rust",
      {{"ule_name", ule_name}});
}

TokenStream make_debug_impl(const TokenStream& name, const Token& ule_name,
                            const utils::TarnVecAttrs& attrs) {
  if (!attrs.debug) return {};
  // The output is whatever the struct's `Debug` prints, under the struct's name if that impl is
  // derived, so the struct itself must implement `Debug`.
  return quote(
      R"rust(
        impl __tarnvec_fmt::Debug for $ule_name {
          fn fmt(&self, __tarnvec_f: &mut __tarnvec_fmt::Formatter) -> __tarnvec_fmt::Result {
            let __tarnvec_this = <$name as __tarnvec_reexport::TarnFrom<$ule_name>>::tarn_from(self);
            <$name as __tarnvec_fmt::Debug>::fmt(&__tarnvec_this, __tarnvec_f)
          }
        }
      )rust",
      {{"name", name}, {"ule_name", ule_name}});
}

TokenStream make_toowned_impl(const Token& ule_name,
                              const utils::TarnVecAttrs& attrs) {
  if (attrs.skip_toowned) return {};
  // The owned form is a box because a companion with an unsized tail cannot be returned by value
  // or implement `Clone`, which the standard blanket `ToOwned` needs.
  return quote(
      R"rust(
        impl __tarnvec_reexport::borrow::ToOwned for $ule_name {
          type Owned = __tarnvec_reexport::boxed::Box<Self>;
          fn to_owned(&self) -> Self::Owned {
            __tarnvec_ule::encode_varule_to_box(self)
          }
        }
      )rust",
      {{"ule_name", ule_name}});
}

// The hasher's parameter carries the reserved prefix: the companion may be
// named `H`.
TokenStream make_hash_impl(const Token& ule_name,
                           const utils::TarnVecAttrs& attrs) {
  if (!attrs.hash) return {};
  // Hashes the same bytes that `eq` compares, so equal companions hash alike; changing one impl
  // means changing the other. The bytes go to the hasher in a single `write` with no length
  // prefix, unlike the standard `Hash` of a `[u8]` slice, so the two hashes are not
  // interchangeable.
  return quote(
      R"rust(
        #[expect(clippy::derive_hash_xor_eq)]
        impl ::core::hash::Hash for $ule_name {
          fn hash<__TARNVEC_H>(&self, __tarnvec_state: &mut __TARNVEC_H) where __TARNVEC_H: ::core::hash::Hasher {
            __tarnvec_state.write(<$ule_name as __tarnvec_ule::VarULE>::as_bytes(&self));
          }
        }
      )rust",
      {{"ule_name", ule_name}});
}

}  // namespace tarnvec::make_varule
