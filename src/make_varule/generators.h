// The items that `#[make_varule]` generates around its companion type, each
// from what the driver has analysed.
#pragma once

#include "make_varule/unsized_fields.h"
#include "syntax/array.h"
#include "syntax/optional.h"
#include "utils.h"

namespace tarnvec::make_varule {

// The `EncodeAsVarULE<$ule_name>` implementations of the struct and of
// shared references to it. `lt_bound` is `<'a>` for a struct with a
// lifetime and empty otherwise.
TokenStream make_encode_impl(const Array<utils::FieldInfo>& sized,
                             const UnsizedFields& unsized, const Token& name,
                             const Token& ule_name,
                             const TokenStream& lt_bound);

// The borrowing conversion from the companion and `From<&$ule_name>`, empty
// when a field cannot borrow, or the error of a struct without a lifetime.
TokenStream make_tf_and_from_impl(const Array<utils::FieldInfo>& sized,
                                  const UnsizedFields& unsized,
                                  const Fields& fields, const Token& name,
                                  const Token& ule_name,
                                  const Optional<TokenStream>& lt,
                                  SpanRange span, bool skip_from);

// The companion's trait implementations; each is empty when its option
// leaves it out. `name` is the struct as a type, `Foo` or `Foo<'_>`.
TokenStream make_ord_impls(const TokenStream& name, const Token& ule_name,
                           const utils::TarnVecAttrs& attrs);
TokenStream make_eq_impls(const Token& ule_name);
TokenStream make_kv_impl(const Token& ule_name,
                         const utils::TarnVecAttrs& attrs);
TokenStream make_debug_impl(const TokenStream& name, const Token& ule_name,
                            const utils::TarnVecAttrs& attrs);
TokenStream make_toowned_impl(const Token& ule_name,
                              const utils::TarnVecAttrs& attrs);
TokenStream make_hash_impl(const Token& ule_name,
                           const utils::TarnVecAttrs& attrs);

// Serialization of the companion: the struct's own form in human-readable
// formats, the companion's bytes in compact ones.
TokenStream make_serialize_impl(const TokenStream& name, const Token& ule_name,
                                const utils::TarnVecAttrs& attrs);
TokenStream make_deserialize_impls(const TokenStream& name,
                                   const Token& ule_name,
                                   const utils::TarnVecAttrs& attrs);
// Both of them, emitted only where the runtime has its `serde` feature and
// replaced by one error naming the feature where it has not.
TokenStream make_serde_items(const TokenStream& name, const Token& ule_name,
                             const utils::TarnVecAttrs& attrs);

}  // namespace tarnvec::make_varule
