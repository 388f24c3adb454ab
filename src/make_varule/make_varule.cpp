// Placeholder until the make_varule expansion lands.
#include "make_varule/make_varule.h"

namespace tarnvec::make_varule {
TokenStream make_varule_impl(Token, DeriveInput input) {
  return to_compile_error(
      {"#[make_varule] is not implemented yet", input.span});
}
}  // namespace tarnvec::make_varule
