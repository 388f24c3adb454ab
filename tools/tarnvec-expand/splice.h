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
  TokenStream tokens;       // what replaces it
};

// Expands the items of the lexed file, at the top level and inside inline
// modules, in source order, and appends the errors of each expansion to
// `diagnostics`.
std::vector<SourceExpansion> expand_source(
    const LexedSource& lexed, Expander& expander,
    std::vector<Diagnostic>& diagnostics);

// `source` with the bytes of expansion i replaced by `texts[i]`. The lines
// after the first of a replacement are indented like the line the item
// starts on, when only blanks precede the item there and no literal of the
// expansion spans lines.
std::string splice(std::string_view source,
                   const std::vector<SourceExpansion>& expansions,
                   const std::vector<std::string>& texts);

}  // namespace tarnvec::tool
