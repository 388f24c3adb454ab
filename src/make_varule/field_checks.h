// Field types that #[make_varule] reads but cannot store or borrow as they
// are written: refused at the mistake, naming the type to write instead.
#pragma once

#include "make_varule/unsized_field.h"
#include "syntax/array.h"
#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/optional.h"

namespace tarnvec::make_varule {

// The first unsized field whose elements have variable length themselves
// (`Vec<String>`, `Box<[Vec<u8>]>`, `TarnVec<'a, String>`): a slice holds
// only fixed-size byte forms, so the field is a `VarTarnVec` of the
// elements' own byte form. The error is at the field's type.
Optional<Error> check_nested_lengths(const Array<UnsizedField>& unsized,
                                     const Generics& generics);

// The first lifetime in a field's type that the struct does not declare
// (`'static` and `'_` need no declaration), as an error at the lifetime.
// When the struct declares no lifetime at all, `input` is given the one
// used, so that the copy of the item kept beside the error is not refused
// again for it, once and again in each of its derives.
Optional<Error> check_field_lifetimes(DeriveInput& input);

}  // namespace tarnvec::make_varule
