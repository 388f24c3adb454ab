// Finding `Self`, or a macro call that could write one, in tokens that an
// expansion copies into a place where `Self` is another type.
#include <cstddef>

#include "utils.h"

namespace tarnvec::utils {

Optional<SelfOrMacro> find_self_or_macro(const TokenStream& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.is_ident("Self")) return SelfOrMacro{false, span_of(token)};
    if (token.is_punct('!') && i + 1 < tokens.size() &&
        tokens[i + 1].is_group() &&
        tokens[i + 1].delimiter != Delimiter::None) {
      SpanId first =
          i > 0 && tokens[i - 1].is_ident() ? tokens[i - 1].span : token.span;
      return SelfOrMacro{true, {first, tokens[i + 1].span}};
    }
    if (token.is_group()) {
      if (Optional<SelfOrMacro> found = find_self_or_macro(token.children)) {
        return found;
      }
    }
  }
  return kNone;
}

}  // namespace tarnvec::utils
