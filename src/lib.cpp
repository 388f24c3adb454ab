// The four macro entry points: parse what the compiler passed, hand it to the
// macro's expansion, and return its tokens. An item that does not parse is
// returned as the compile error of the parser, with nothing else emitted.
#include "lib.h"

#include "make_ule.h"
#include "make_varule/make_varule.h"
#include "syntax/moves.h"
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
    return tarnvec::move(*error);
  }
  TokenStream out = expand();
  if (*path) return utils::with_runtime_path(out, **path);
  return out;
}

// A derive: the item parsed and free of reserved names, then `expand` on
// it. Its error is its whole output; the compiler keeps the item.
template <class Expand>
TokenStream derive_entry(const TokenStream& item, Expand expand) {
  Expected<DeriveInput> input = parse_derive_input(item);
  if (!input) return to_compile_error(input.error());
  if (Optional<Error> error = utils::find_reserved_name(item)) {
    return to_compile_error(*error);
  }
  Expected<TokenStream> out =
      with_runtime_option(*input, [&] { return expand(*input); });
  if (!out) return to_compile_error(out.error());
  return tarnvec::move(*out);
}

// An attribute macro: the item, then its argument (the companion's name),
// parsed, both free of reserved names since the expansion copies tokens from
// each, then `expand` on the name and the item. An error replaces the item,
// as its driver's errors do; when both are malformed only the item's error
// is reported.
template <class Expand>
TokenStream attribute_entry(const TokenStream& attr, const TokenStream& item,
                            Expand expand) {
  Expected<DeriveInput> input = parse_derive_input(item);
  if (!input) return to_compile_error(input.error());
  Expected<Token> name = parse_single_ident(attr);
  if (!name) return utils::driver_error(name.error(), tarnvec::move(*input));
  Optional<Error> reserved = utils::find_reserved_name(attr);
  if (!reserved) reserved = utils::find_reserved_name(item);
  if (reserved) return utils::driver_error(*reserved, tarnvec::move(*input));
  // `expand` takes the item only when the runtime option is sound.
  Expected<TokenStream> out = with_runtime_option(*input, [&] {
    return expand(tarnvec::move(*name), tarnvec::move(*input));
  });
  if (!out) return utils::driver_error(out.error(), tarnvec::move(*input));
  return tarnvec::move(*out);
}

}  // namespace

TokenStream ule_derive(const TokenStream& item) {
  return derive_entry(
      item, [](const DeriveInput& input) { return ule::derive_impl(input); });
}

TokenStream varule_derive(const TokenStream& item) {
  return derive_entry(item, [](const DeriveInput& input) {
    return varule::derive_impl(input);
  });
}

TokenStream make_ule(const TokenStream& attr, const TokenStream& item) {
  return attribute_entry(attr, item, [](Token name, DeriveInput input) {
    return make_ule::make_ule_impl(tarnvec::move(name), tarnvec::move(input));
  });
}

TokenStream make_varule(const TokenStream& attr, const TokenStream& item) {
  return attribute_entry(attr, item, [](Token name, DeriveInput input) {
    return make_varule::make_varule_impl(tarnvec::move(name),
                                         tarnvec::move(input));
  });
}

}  // namespace tarnvec::lib
