// The invisible groups of an answer, written out in tokens the compiler
// reads the way the macro read them.
//
// The compiler hands a `macro_rules!` fragment to a macro wrapped in an
// invisible group (Delimiter::None), and the parser looks through it as a
// unit: `⟦1 + 1⟧ * 16` is 32. But the invisible groups of a macro's answer
// the compiler reads as if they were not there: returned as they came,
// `[u8; ⟦1 + 1⟧ * 16]` is 17 bytes and `&⟦dyn A + Send⟧` does not parse.
// So no invisible group leaves the engine. The rule, applied once to the
// whole answer where it is handed to the compiler:
//
//   An invisible group becomes its contents. They go in parentheses (with
//   the group's span) exactly when a token beside the group would bind into
//   them: when they hold an operator at their top level (`1 + 1`,
//   `dyn A + Send`, `x as u8`) and a neighbour is not a separator (the edge
//   of the enclosing group, `,`, `;`, a lone `=` or `:`, `=>`, `<` or `>`,
//   a keyword before that a whole type or expression follows (`where`,
//   `for`, `if`, ...), a body `{ }` after, `<` and `as` around a qualified
//   path's type), or when they start with a prefix operator (`-1`, `&x`)
//   and a postfix one follows (`.`, `?`, a call or an index).
//
// Everything else keeps its meaning bare: one token tree, a lifetime, a
// path with its generic arguments, a visibility, an attribute's contents, a
// reference type beside another prefix. Parentheses only where they change
// the reading also keep `unused_parens` quiet, which flags them around a
// type or a whole expression where they are not needed, but not around an
// operand.
#pragma once

#include "syntax/token.h"

namespace tarnvec {

// `tokens` with every invisible group, at any depth, replaced as above. The
// stream itself when it holds none.
TokenStream without_invisible_groups(const TokenStream& tokens);

// Whether `tokens` holds an invisible group at any depth. Only the input
// brings them (templates and the parser's write-back make none), so an
// answer to input without one needs no pass over its many more tokens.
bool holds_invisible_group(const TokenStream& tokens);

}  // namespace tarnvec
