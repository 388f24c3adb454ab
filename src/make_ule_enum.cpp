// `#[make_ule]` on a dataless `#[repr(u8)]` enum: a one-byte companion whose
// validator accepts exactly the enum's discriminants, the AsULE conversion
// and the `new_from_u8` constructor.

#include "make_ule.h"
#include "syntax/moves.h"
#include "syntax/parse.h"
#include "syntax/quote.h"
#include "syntax/str.h"

namespace tarnvec::make_ule {

// Accepts only an expression that is one literal, so an arithmetic discriminant such as 1 + 2
// gives kNone. The result is not limited to a byte: range checks are left to the caller.
Optional<std::uint64_t> get_expr_int(const TokenStream& expression) {
  Optional<String> literal = parse_single_literal(expression);
  if (!literal) return kNone;
  // A byte literal is a `u8` like any integer literal of that range.
  if (Optional<std::uint8_t> byte = byte_literal_value(*literal)) return *byte;
  return integer_literal_value(*literal);
}

Expected<Generated> make_ule_enum_impl(const Token& name, const Token& ule_name,
                                       const DeriveInput& input,
                                       const Array<Variant>& variants,
                                       const utils::TarnVecAttrs& attrs,
                                       const TokenStream& copy_bounds) {
  if (!utils::ReprInfo::compute(input.attrs).u8) {
    return Error{"#[make_ule] can only be applied to #[repr(u8)] enums",
                 input.span};
  }
  if (variants.empty()) {
    return Error{"#[make_ule] cannot be applied to empty enums", input.span};
  }

  // Which byte values are discriminants; read in ascending order below, so
  // equal discriminants collapse into one pattern.
  bool is_discriminant[256] = {};
  // `from_unaligned` names the variant of each byte instead of transmuting
  // it: an attribute expanded after this macro may still change the enum's
  // discriminants, and a byte this validator accepts must never become a
  // value that is no variant.
  TokenStream variant_arms;
  for (const Variant& variant : variants) {
    if (variant.fields.kind != FieldsKind::Unit) {
      return Error{
          "#[make_ule] can only be applied to enums with dataless variants",
          variant.span};
    }
    if (!variant.has_discriminant) {
      return Error{
          "#[make_ule] must be applied to enums with explicit discriminants",
          variant.span};
    }
    Optional<std::uint64_t> value = get_expr_int(variant.discriminant);
    if (!value) {
      return Error{
          "#[make_ule] must be applied to enums with "
          "explicit integer discriminants",
          span_of(variant.discriminant)};
    }
    if (*value > 255) {
      return Error{"#[make_ule] only supports discriminants from 0 to 255",
                   variant.span};
    }
    // The compiler refuses a discriminant given twice; one arm keeps that
    // its only error.
    if (!is_discriminant[*value]) {
      quote_into(variant_arms, R"rust($byte => Self::$variant,)rust",
                 {{"byte", make_int_literal(*value, "u8")},
                  {"variant", variant.ident}});
    }
    is_discriminant[*value] = true;
  }

  TokenStream patterns;
  for (std::size_t byte = 0; byte < sizeof is_discriminant; ++byte) {
    if (!is_discriminant[byte]) continue;
    if (!patterns.empty()) patterns.push_back(make_punct('|'));
    patterns.push_back(make_int_literal(byte, "u8"));
  }

  TokenStream ord_derive;
  if (!attrs.skip_ord) {
    ord_derive = quote(
        R"rust(#[derive(::core::cmp::Ord, ::core::cmp::PartialOrd)])rust");
  }
  String written = utils::written_name(name);
  String doc_text = "[`ULE`](tarnvec::ule::ULE) type for " + written;
  // A companion value can be built directly (its field is visible in the
  // enum's module), so `from_unaligned` checks the byte once more instead of
  // trusting that it was validated.
  String invalid_byte =
      "{} is not the discriminant of any variant of " + written;

  Generated out;
  out.companion = quote(R"rust(
      #[repr(transparent)]
      #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
      $ord_derive
      #[doc = $doc]
      $vis struct $ule_name(u8);
  )rust",
                        {{"ord_derive", tarnvec::move(ord_derive)},
                         {"doc", make_string_literal(doc_text)},
                         {"vis", input.vis.tokens},
                         {"ule_name", ule_name}});
  out.impls = quote(R"rust(
      unsafe impl __tarnvec_ule::ULE for $ule_name {
          #[inline]
          fn validate_bytes(__tarnvec_bytes: &[u8]) -> __tarnvec_Result<(), __tarnvec_ule::UleError> {
              for __tarnvec_byte in __tarnvec_bytes {
                  match *__tarnvec_byte {
                      $patterns => {}
                      _ => return __tarnvec_Err(__tarnvec_ule::UleError::parse::<Self>())
                  }
              }
              __tarnvec_Ok(())
          }
      }

      impl __tarnvec_ule::AsULE for $name $copy_bounds {
          type ULE = $ule_name;
          fn to_unaligned(self) -> Self::ULE { $ule_name(self as u8) }
          fn from_unaligned(__tarnvec_other: Self::ULE) -> Self {
              match __tarnvec_other.0 {
                  $variant_arms
                  _ => ::core::panic!($invalid_byte, __tarnvec_other.0),
              }
          }
      }

      impl $name $copy_bounds {
          #[doc = r" Attempt to construct the value from its corresponding integer,"]
          #[doc = r" returning `None` if not possible"]
          pub(crate) fn new_from_u8(__tarnvec_value: u8) -> __tarnvec_Option<Self> {
              if <$ule_name as __tarnvec_ule::ULE>::validate_bytes(&[__tarnvec_value]).is_ok() {
                  __tarnvec_Some(__tarnvec_ule::AsULE::from_unaligned($ule_name(__tarnvec_value)))
              } else {
                  __tarnvec_None
              }
          }
      }
  )rust",
                    {{"ule_name", ule_name},
                     {"patterns", patterns},
                     {"variant_arms", tarnvec::move(variant_arms)},
                     {"invalid_byte", make_string_literal(invalid_byte)},
                     {"copy_bounds", copy_bounds},
                     {"name", name}});
  return out;
}

}  // namespace tarnvec::make_ule
