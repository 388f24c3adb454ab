// The four macro entry points: parse what the compiler passed, hand it to the
// macro's expansion, and return its tokens. A parse failure is returned as
// the compile error of the parser, with nothing else emitted.
#include "lib.h"

#include <utility>

#include "make_ule.h"
#include "make_varule/make_varule.h"
#include "syntax/optional.h"
#include "syntax/parse.h"
#include "ule.h"
#include "utils.h"
#include "varule.h"

namespace tarnvec::lib {

namespace {

// Runs `expand` on the item with its `#[tarnvec(crate = ...)]` option taken
// out, and points the expansion's runtime paths where the option says.
template <class Expand>
TokenStream with_runtime_option(DeriveInput& input, Expand expand) {
  Expected<Optional<TokenStream>> path =
      utils::extract_runtime_path(input.attrs);
  if (!path) return to_compile_error(path.error());
  if (Optional<Error> error = utils::find_misplaced_runtime_path(input)) {
    return to_compile_error(*error);
  }
  TokenStream out = expand();
  if (*path) return utils::with_runtime_path(out, **path);
  return out;
}

}  // namespace

TokenStream ule_derive(const TokenStream& item) {
  Expected<DeriveInput> input = parse_derive_input(item);
  if (!input) return to_compile_error(input.error());
  return with_runtime_option(*input, [&] { return ule::derive_impl(*input); });
}

TokenStream varule_derive(const TokenStream& item) {
  Expected<DeriveInput> input = parse_derive_input(item);
  if (!input) return to_compile_error(input.error());
  return with_runtime_option(
      *input, [&] { return varule::derive_impl(*input, kNone); });
}

// The item is parsed before the argument, so when both are malformed only
// the item's error is reported.
TokenStream make_ule(const TokenStream& attr, const TokenStream& item) {
  Expected<DeriveInput> input = parse_derive_input(item);
  if (!input) return to_compile_error(input.error());
  Expected<Token> name = parse_single_ident(attr);
  if (!name) return to_compile_error(name.error());
  return with_runtime_option(*input, [&] {
    return make_ule::make_ule_impl(std::move(*name), std::move(*input));
  });
}

TokenStream make_varule(const TokenStream& attr, const TokenStream& item) {
  Expected<DeriveInput> input = parse_derive_input(item);
  if (!input) return to_compile_error(input.error());
  Expected<Token> name = parse_single_ident(attr);
  if (!name) return to_compile_error(name.error());
  return with_runtime_option(*input, [&] {
    return make_varule::make_varule_impl(std::move(*name), std::move(*input));
  });
}

}  // namespace tarnvec::lib
