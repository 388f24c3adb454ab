// The borrowing conversion from the companion back to the struct: sized
// fields decoded from their byte forms, unsized ones borrowed in place.

#include "make_varule/generators.h"
#include "syntax/moves.h"
#include "syntax/quote.h"

namespace tarnvec::make_varule {

// Generates the conversion from a reference to the companion into the struct as a `TarnFrom` impl,
// plus an optional `From` impl that forwards to it. Sized fields are decoded through
// `AsULE::from_unaligned`, then the unsized group adds its own initialisers to the same list,
// which is finally wrapped in the shape of the struct's fields.
TokenStream make_tf_and_from_impl(const Array<utils::FieldInfo>& sized,
                                  const UnsizedFields& unsized,
                                  const Fields& fields, const Token& name,
                                  const Token& ule_name,
                                  const Optional<TokenStream>& lt,
                                  SpanRange span, bool skip_from) {
  // Tested before the lifetime, so a struct whose unsized fields offer no such conversion gets
  // empty output, not the error below.
  if (!unsized.has_tf()) return {};
  if (!lt) {
    return to_compile_error(
        {"Can only generate TarnFrom impls for types with lifetimes", span});
  }

  Array<TokenStream> inits;
  inits.reserve(sized.size() + 1);
  for (const utils::FieldInfo& field : sized) {
    TokenStream from =
        quote_at(utils::type_span(field.field->ty),
                 R"rust(<$ty as __tarnvec_ule::AsULE>::from_unaligned)rust",
                 {{"ty", field.field->ty.tokens}});
    inits.push_back(quote(R"rust($setter $from(__tarnvec_other.$accessor))rust",
                          {{"setter", field.setter()},
                           {"from", tarnvec::move(from)},
                           {"accessor", field.accessor}}));
  }
  // Must follow the loop: initialisers of a tuple struct carry no name, so their order in the list
  // decides which field each one fills.
  unsized.push_tf_setters(*lt, inits);

  TokenStream out = quote(
      R"rust(
        impl<$lt> __tarnvec_reexport::TarnFrom<$lt, $ule_name> for $name<$lt> {
          fn tarn_from(__tarnvec_other: &$lt $ule_name) -> Self {
            Self $field_inits
          }
        }
      )rust",
      {{"lt", *lt},
       {"ule_name", ule_name},
       {"name", name},
       {"field_inits", utils::wrap_field_inits(inits, fields)}});
  // `skip_from` drops only this wrapper; `TarnFrom` stays, as the companion's ordering and debug
  // impls call it.
  if (!skip_from) {
    quote_into(out,
               R"rust(
          impl<$lt> ::core::convert::From<&$lt $ule_name> for $name<$lt> {
            fn from(__tarnvec_other: &$lt $ule_name) -> Self {
              <Self as __tarnvec_reexport::TarnFrom<$lt, $ule_name>>::tarn_from(__tarnvec_other)
            }
          }
        )rust",
               {{"lt", *lt}, {"ule_name", ule_name}, {"name", name}});
  }
  return out;
}

}  // namespace tarnvec::make_varule
