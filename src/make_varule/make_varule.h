// `#[make_varule(FooULE)]`.
#pragma once

#include "syntax/ast.h"

namespace tarnvec::make_varule {

// `ule_name` is the attribute's argument, `FooULE` above; `input` is the annotated struct.
TokenStream make_varule_impl(Token ule_name, DeriveInput input);

}  // namespace tarnvec::make_varule
