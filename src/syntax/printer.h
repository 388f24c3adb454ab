// Rendering token streams as text.
#pragma once

#include "syntax/str.h"
#include "syntax/token.h"

namespace tarnvec {

// Text for messages, in the compiler's style: `a::b`, `Vec<u8>`, `(a, b)`,
// `&'a str`. Tokens are separated by one space, except: nothing after a
// joint punct, inside the delimiters, before `,` `;` `.` `?` `>` and before
// `:` unless an alone punct precedes it, after `.` `<` `&` `'` `#` `$` and
// `::`, between a word and `<`, `!` or a parenthesis group, and between `>`
// and `(`. Two alone puncts in a row keep their space (`< <T as X>`).
// Invisible groups show only their tokens.
String to_string(const TokenStream& tokens);

// The tool's plain layout: Rust source that lexes back to the same tokens,
// with a line break after `;` and `{`, around `}` and after attributes, and
// four spaces of indentation per brace level. Spaces are left out only where
// the lexer reads the tokens back unchanged, and otherwise follow rustfmt
// (`&[u8]`, `Result<(), E>`, `f::<T>()`, `a != b`, `let ::a`), so that a line
// rustfmt leaves as it is, because it cannot fit it, still reads well. A stream holding what source
// cannot express (a joint punct before a word, a lone `'`, an invisible
// group) is printed as closely as source allows.
String to_source(const TokenStream& tokens);

}  // namespace tarnvec
