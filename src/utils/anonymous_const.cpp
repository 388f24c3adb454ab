// The block that holds an expansion's impls: `const _: () = { ... };`, which
// declares short names for the core and runtime paths that the impls repeat.
// Each such name begins with `__tarnvec_`, which the input may not use, so
// it can neither hide a name of the user's nor be hidden by one; copied
// tokens (field types, bounds) resolve in the block as they do outside it,
// since the block adds no other name and imports nothing by glob.
#include <cstddef>

#include "syntax/quote.h"
#include "utils.h"

namespace tarnvec::utils {
namespace {

struct Alias {
  const char* name;
  bool runtime;       // from `::tarnvec`, else from `::core`
  const char* entry;  // its entry in the `use` list
};

// The templates write these names for the paths they stand for. Items that
// the runtime may leave out (those under its `if_serde!`) write the full
// paths, so that no name here goes unused without them.
constexpr Alias kAliases[] = {
    {"__tarnvec_ule", true, "ule as __tarnvec_ule,"},
    {"__tarnvec_reexport", true,
     "__tarnvec_internal_reexport as __tarnvec_reexport,"},
    {"__tarnvec_Result", false, "result::Result as __tarnvec_Result,"},
    {"__tarnvec_Ok", false, "result::Result::Ok as __tarnvec_Ok,"},
    {"__tarnvec_Err", false, "result::Result::Err as __tarnvec_Err,"},
    {"__tarnvec_Option", false, "option::Option as __tarnvec_Option,"},
    {"__tarnvec_Some", false, "option::Option::Some as __tarnvec_Some,"},
    {"__tarnvec_None", false, "option::Option::None as __tarnvec_None,"},
    {"__tarnvec_mem", false, "mem as __tarnvec_mem,"},
    {"__tarnvec_ptr", false, "ptr as __tarnvec_ptr,"},
    {"__tarnvec_cmp", false, "cmp as __tarnvec_cmp,"},
    {"__tarnvec_fmt", false, "fmt as __tarnvec_fmt,"},
    {"__tarnvec_Copy", false, "marker::Copy as __tarnvec_Copy,"},
};
constexpr std::size_t kAliasCount = sizeof kAliases / sizeof kAliases[0];

// Marks in `used` each alias that `tokens` names, groups included.
void find_aliases(const TokenStream& tokens, bool (&used)[kAliasCount]) {
  for (const Token& token : tokens) {
    if (token.is_group()) {
      find_aliases(token.children, used);
      continue;
    }
    if (!token.is_ident() || !token.text.starts_with("__tarnvec_")) continue;
    for (std::size_t i = 0; i < kAliasCount; ++i) {
      if (!used[i] && token.text == kAliases[i].name) used[i] = true;
    }
  }
}

}  // namespace

TokenStream in_anonymous_const(TokenStream items) {
  if (items.empty()) return items;
  bool used[kAliasCount] = {};
  find_aliases(items, used);
  TokenStream core;
  TokenStream runtime;
  for (std::size_t i = 0; i < kAliasCount; ++i) {
    if (used[i])
      quote_into(kAliases[i].runtime ? runtime : core, kAliases[i].entry);
  }
  TokenStream uses;
  if (!core.empty()) {
    quote_into(uses, R"rust(use ::core::{$core};)rust", {{"core", core}});
  }
  if (!runtime.empty()) {
    quote_into(uses, R"rust(use ::tarnvec::{$runtime};)rust",
               {{"runtime", runtime}});
  }
  return quote(R"rust(
      const _: () = {
          $uses
          $items
      };
  )rust",
               {{"uses", std::move(uses)}, {"items", std::move(items)}});
}

}  // namespace tarnvec::utils
