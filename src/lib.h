// The four macro entry points. Each takes the token streams the compiler
// passes and always returns tokens: the expansion or a compile error. They
// live in `lib` because `make_ule` and `make_varule` also name the
// namespaces of those expansions.
#pragma once

#include "syntax/token.h"

namespace tarnvec::lib {

TokenStream ule_derive(const TokenStream& item);
TokenStream varule_derive(const TokenStream& item);
TokenStream make_ule(const TokenStream& attr, const TokenStream& item);
TokenStream make_varule(const TokenStream& attr, const TokenStream& item);

}  // namespace tarnvec::lib
