// The block that holds an expansion's impls: `const _: () = { ... };`, which
// declares short names for the core and runtime paths that the impls repeat.
// Each such name begins with `__tarnvec_`, which the input may not use, so
// it can neither hide a name of the user's nor be hidden by one; copied
// tokens (field types, bounds) resolve in the block as they do outside it,
// since the block adds no other name and imports nothing by glob.
#include <cstddef>
#include <cstring>

#include "syntax/moves.h"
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
constexpr std::size_t kPrefix = 10;  // `__tarnvec_`

// The alias an identifier's text could be, told apart by its length and
// the character after the prefix (no two aliases share both, and most
// other identifiers match none), or -1. The scan runs over every token of
// the output in an unoptimised build, so it compares texts only then.
int alias_candidate(std::size_t size, char first) {
  switch (size) {
    case 12:
      return first == 'O' ? 3 : -1;
    case 13:
      switch (first) {
        case 'u': return 0;
        case 'E': return 4;
        case 'm': return 8;
        case 'p': return 9;
        case 'c': return 10;
        case 'f': return 11;
        default: return -1;
      }
    case 14:
      switch (first) {
        case 'S': return 6;
        case 'N': return 7;
        case 'C': return 12;
        default: return -1;
      }
    case 16:
      return first == 'R' ? 2 : first == 'O' ? 5 : -1;
    case 18:
      return first == 'r' ? 1 : -1;
    default:
      return -1;
  }
}

// Marks in `used` each alias that `tokens` names, groups included.
void find_aliases(const TokenStream& tokens, bool (&used)[kAliasCount]) {
  const Token* end = tokens.end();
  for (const Token* token = tokens.begin(); token != end; ++token) {
    if (token->kind == TokenKind::Group) {
      find_aliases(token->children, used);
      continue;
    }
    if (token->kind != TokenKind::Ident) continue;
    std::size_t size = token->text.size();
    if (size <= kPrefix) continue;
    int i = alias_candidate(size, token->text[kPrefix]);
    if (i < 0 || used[i]) continue;
    if (std::memcmp(token->text.data(), kAliases[i].name, size) == 0) {
      used[i] = true;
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
  return quote(
      R"rust(
      const _: () = {
          $uses
          $items
      };
  )rust",
      {{"uses", tarnvec::move(uses)}, {"items", tarnvec::move(items)}});
}

}  // namespace tarnvec::utils
