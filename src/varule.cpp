// Placeholder until the derive(VarULE) expansion lands.
#include "varule.h"

namespace tarnvec::varule {
TokenStream derive_impl(const DeriveInput& input, std::optional<TokenStream>) {
  return to_compile_error({"derive(VarULE) is not implemented yet", input.span});
}
}  // namespace tarnvec::varule
