// The encoder of a `#[make_varule]` struct: its sized fields' byte forms at
// their offsets, then the tail, written straight into the destination.

#include "make_varule/generators.h"
#include "syntax/moves.h"
#include "syntax/quote.h"

namespace tarnvec::make_varule {

TokenStream make_encode_impl(const Array<utils::FieldInfo>& sized,
                             const UnsizedFields& unsized, const Token& name,
                             const Token& ule_name,
                             const TokenStream& lt_bound) {
  TokenStream sized_lens;
  for (const utils::FieldInfo& field : sized) {
    TokenStream asule =
        quote_at(utils::type_span(field.field->ty),
                 R"rust(<$ty as __tarnvec_ule::AsULE>::ULE)rust",
                 {{"ty", field.field->ty.tokens}});
    quote_into(sized_lens, R"rust(__tarnvec_mem::size_of::<$asule>() +)rust",
               {{"asule", tarnvec::move(asule)}});
  }

  auto copy_field = [](const utils::FieldInfo& field, const Token& prev,
                       const Token& size) {
    SpanId at = utils::type_span(field.field->ty);
    TokenStream to =
        quote_at(at, R"rust(__tarnvec_ule::AsULE::to_unaligned)rust");
    TokenStream as_bytes = quote_at(
        at,
        R"rust(<<$ty as __tarnvec_ule::AsULE>::ULE as __tarnvec_ule::ULE>::slice_as_bytes)rust",
        {{"ty", field.field->ty.tokens}});
    return quote(
        R"rust(
          #[expect(clippy::indexing_slicing)]
          let __tarnvec_out = &mut __tarnvec_dst[$prev..$prev + $size];
          let __tarnvec_unaligned = $to(self.$accessor);
          let __tarnvec_unaligned_slice = &[__tarnvec_unaligned];
          let __tarnvec_src = $as_bytes(__tarnvec_unaligned_slice);
          __tarnvec_out.copy_from_slice(__tarnvec_src);
        )rust",
        {{"prev", prev},
         {"size", size},
         {"accessor", field.accessor},
         {"to", tarnvec::move(to)},
         {"as_bytes", tarnvec::move(as_bytes)}});
  };
  auto [prelude, last] =
      utils::generate_per_field_offsets(sized, true, copy_field);

  // The encoder's own length is reached through the trait, so that an
  // inherent method of the user's struct with the same name is never called.
  // The writer does not ask for that length again: a field read through a
  // user's `Deref` may answer differently each time, and each write below is
  // checked against its slot instead (the sized copies by their ranges, the
  // tail by the runtime's encoders).
  return quote(
      R"rust(
        unsafe impl $lt_bound __tarnvec_ule::EncodeAsVarULE<$ule_name> for $name $lt_bound {
          fn encode_var_ule_as_slices<R>(&self, __tarnvec_cb: impl ::core::ops::FnOnce(&[&[u8]]) -> R) -> R {
            ::core::unreachable!("other two methods implemented")
          }
          fn encode_var_ule_len(&self) -> usize {
            $sized_lens $encode_len
          }
          fn encode_var_ule_write(&self, mut __tarnvec_dst: &mut [u8]) {
            $prelude
            #[expect(clippy::indexing_slicing)]
            let __tarnvec_out = &mut __tarnvec_dst[$last..];
            $encode_write
          }
        }
        unsafe impl $lt_bound __tarnvec_ule::EncodeAsVarULE<$ule_name> for &'_ $name $lt_bound {
          fn encode_var_ule_as_slices<R>(&self, __tarnvec_cb: impl ::core::ops::FnOnce(&[&[u8]]) -> R) -> R {
            ::core::unreachable!("other two methods implemented")
          }
          fn encode_var_ule_len(&self) -> usize {
            <$name $lt_bound as __tarnvec_ule::EncodeAsVarULE<$ule_name>>::encode_var_ule_len(*self)
          }
          fn encode_var_ule_write(&self, mut __tarnvec_dst: &mut [u8]) {
            <$name $lt_bound as __tarnvec_ule::EncodeAsVarULE<$ule_name>>::encode_var_ule_write(*self, __tarnvec_dst)
          }
        }
      )rust",
      {{"lt_bound", lt_bound},
       {"ule_name", ule_name},
       {"name", name},
       {"sized_lens", tarnvec::move(sized_lens)},
       {"encode_len", unsized.encode_len()},
       {"prelude", tarnvec::move(prelude)},
       {"last", last},
       {"encode_write", unsized.encode_write(quote("__tarnvec_out"))}});
}

}  // namespace tarnvec::make_varule
