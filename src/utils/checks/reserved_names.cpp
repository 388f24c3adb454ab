// Identifiers that the generated code keeps for its own names.
#include <cstddef>

#include "utils.h"

namespace tarnvec::utils {

namespace {

// Whether `text` begins with `__tarnvec`, in any letter case.
bool has_reserved_prefix(Str text) {
  static constexpr char kPrefix[] = "__tarnvec";
  constexpr std::size_t kSize = sizeof kPrefix - 1;
  if (text.size() < kSize) return false;
  for (std::size_t i = 0; i < kSize; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kPrefix[i]) return false;
  }
  return true;
}

}  // namespace

Optional<Error> find_reserved_name(const TokenStream& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.is_group()) {
      if (Optional<Error> error = find_reserved_name(token.children)) {
        return error;
      }
      continue;
    }
    if (!token.is_ident() || !has_reserved_prefix(token.text.view())) {
      continue;
    }
    // A lifetime is the quote joined to its name.
    bool lifetime = i > 0 && tokens[i - 1].is_punct('\'');
    SpanRange span =
        lifetime ? SpanRange{tokens[i - 1].span, token.span} : span_of(token);
    String name = lifetime ? String("'") : String();
    name += token.text.view();
    return Error{"`" + name +
                     "` begins with `__tarnvec`, a prefix (in any letter "
                     "case) that is reserved for the names of the generated "
                     "code: rename it",
                 span};
  }
  return kNone;
}

}  // namespace tarnvec::utils
