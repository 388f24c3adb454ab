// Tokens that `#[make_varule]` copies into impls of two different types.
#pragma once

#include "make_varule/unsized_field.h"
#include "syntax/array.h"
#include "syntax/error.h"
#include "syntax/optional.h"

namespace tarnvec::make_varule {

// The unsized fields' types and the format go into the companion and its
// VarULE impl, where `Self` is the companion, and into the struct's encoder,
// where `Self` is the struct: one type must mean the same in both. The
// error at the first `Self`, or macro call that could expand to one, in the
// format and then in each unsized field's byte-form type (the part of its
// type that the companion holds). Sized fields need no check:
// their types also stand in constants inside the impls' functions, where
// the compiler refuses `Self`.
Optional<Error> check_copied_types(const Array<UnsizedField>& unsized,
                                   const Optional<TokenStream>& format);

}  // namespace tarnvec::make_varule
