// Placeholder until the make_ule expansion lands.
#include "make_ule.h"

namespace tarnvec::make_ule {
TokenStream make_ule_impl(Token, DeriveInput input) {
  return to_compile_error({"#[make_ule] is not implemented yet", input.span});
}
}  // namespace tarnvec::make_ule
