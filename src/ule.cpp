// Placeholder until the derive(ULE) expansion lands.
#include "ule.h"

namespace tarnvec::ule {
TokenStream derive_impl(const DeriveInput& input) {
  return to_compile_error({"derive(ULE) is not implemented yet", input.span});
}
}  // namespace tarnvec::ule
