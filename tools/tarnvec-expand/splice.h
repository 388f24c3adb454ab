// The file around the expansions: every byte outside the expanded items is
// printed as it is in the input; only the items themselves are replaced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expand.h"
#include "syntax/lexer.h"

namespace tarnvec::tool {

// One item of the source that carries one of this crate's macros.
struct SourceExpansion {
  std::uint32_t begin = 0;  // the item's bytes in the source, attributes and
  std::uint32_t end = 0;    // doc comments included
  // For derives, the item as it stays: its own source, with this crate's
  // names taken out of the derive list. Empty for an attribute macro, whose
  // output replaces the item.
  std::string kept_item;
  TokenStream tokens;  // the macro output that follows or replaces it
};

// Expands the items of the lexed file `source`, at the top level and inside
// inline modules, in source order, and appends the errors of each expansion
// to `diagnostics`.
std::vector<SourceExpansion> expand_source(
    std::string_view source, const LexedSource& lexed, Expander& expander,
    std::vector<Diagnostic>& diagnostics);

// `source` with the bytes of expansion i replaced by its kept item and
// `texts[i]` (the rendering of its tokens) on the lines after it. Lines of
// the rendering are indented like the line the item starts on, when only
// blanks precede the item there and no literal of the output spans lines.
std::string splice(std::string_view source,
                   const std::vector<SourceExpansion>& expansions,
                   const std::vector<std::string>& texts);

}  // namespace tarnvec::tool
