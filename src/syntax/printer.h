// Rendering token streams as text.
#pragma once

#include <string>

#include "syntax/token.h"

namespace tarnvec {

// Text for messages, in the compiler's style: `a::b`, `Vec<u8>`, `(a, b)`.
// Joint punctuation is printed without a following space.
std::string to_string(const TokenStream& tokens);

// The tool's plain layout: Rust source that lexes back to the same tokens,
// with a line break after `;`, `{` and `}` and items separated by new lines.
std::string to_source(const TokenStream& tokens);

}  // namespace tarnvec
