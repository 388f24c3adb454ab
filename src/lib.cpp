// The four macro entry points: parse what the compiler passed, hand it to the
// macro's expansion, and return its tokens. An item that does not parse is
// returned as the compile error of the parser, with nothing else emitted.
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
// out, and points the expansion's runtime paths where the option says; the
// option's error instead when it is malformed or misplaced.
template <class Expand>
Expected<TokenStream> with_runtime_option(DeriveInput& input, Expand expand) {
  Expected<Optional<TokenStream>> path =
      utils::extract_runtime_path(input.attrs);
  if (!path) return path.error();
  if (Optional<Error> error = utils::find_misplaced_runtime_path(input)) {
    return std::move(*error);
  }
  TokenStream out = expand();
  if (*path) return utils::with_runtime_path(out, **path);
  return out;
}

// A derive's error is its whole output; the compiler keeps the item.
template <class Expand>
TokenStream derive_output(DeriveInput& input, Expand expand) {
  Expected<TokenStream> out = with_runtime_option(input, expand);
  if (!out) return to_compile_error(out.error());
  return std::move(*out);
}

// An attribute macro's error replaces the item, as its driver's errors do.
// `expand` takes the item only when the option is sound.
template <class Expand>
TokenStream attribute_output(DeriveInput& input, Expand expand) {
  Expected<TokenStream> out = with_runtime_option(input, expand);
  if (!out) return utils::driver_error(out.error(), std::move(input));
  return std::move(*out);
}

// An attribute macro copies tokens from its argument (the companion's name)
// and from the item.
Optional<Error> reserved_name(const TokenStream& attr,
                              const TokenStream& item) {
  if (Optional<Error> error = utils::find_reserved_name(attr)) return error;
  return utils::find_reserved_name(item);
}

}  // namespace

TokenStream ule_derive(const TokenStream& item) {
  Expected<DeriveInput> input = parse_derive_input(item);
  if (!input) return to_compile_error(input.error());
  if (Optional<Error> error = utils::find_reserved_name(item)) {
    return to_compile_error(*error);
  }
  return derive_output(*input, [&] { return ule::derive_impl(*input); });
}

TokenStream varule_derive(const TokenStream& item) {
  Expected<DeriveInput> input = parse_derive_input(item);
  if (!input) return to_compile_error(input.error());
  if (Optional<Error> error = utils::find_reserved_name(item)) {
    return to_compile_error(*error);
  }
  return derive_output(*input, [&] { return varule::derive_impl(*input); });
}

// The item is parsed before the argument, so when both are malformed only
// the item's error is reported.
TokenStream make_ule(const TokenStream& attr, const TokenStream& item) {
  Expected<DeriveInput> input = parse_derive_input(item);
  if (!input) return to_compile_error(input.error());
  Expected<Token> name = parse_single_ident(attr);
  if (!name) return utils::driver_error(name.error(), std::move(*input));
  if (Optional<Error> error = reserved_name(attr, item)) {
    return utils::driver_error(*error, std::move(*input));
  }
  return attribute_output(*input, [&] {
    return make_ule::make_ule_impl(std::move(*name), std::move(*input));
  });
}

TokenStream make_varule(const TokenStream& attr, const TokenStream& item) {
  Expected<DeriveInput> input = parse_derive_input(item);
  if (!input) return to_compile_error(input.error());
  Expected<Token> name = parse_single_ident(attr);
  if (!name) return utils::driver_error(name.error(), std::move(*input));
  if (Optional<Error> error = reserved_name(attr, item)) {
    return utils::driver_error(*error, std::move(*input));
  }
  return attribute_output(*input, [&] {
    return make_varule::make_varule_impl(std::move(*name), std::move(*input));
  });
}

}  // namespace tarnvec::lib
