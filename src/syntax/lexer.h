// A lexer of Rust source into token trees, for the command-line tool and the
// tests. Spans are numbered from 1 in source order; the span table maps each
// id back to a line and column.
#pragma once

#include <cstdint>

#include "syntax/array.h"
#include "syntax/error.h"
#include "syntax/str.h"
#include "syntax/token.h"

namespace tarnvec {

struct SourcePosition {
  std::uint32_t line = 0;    // 1-based
  std::uint32_t column = 0;  // 1-based, counted in characters
  // The bytes of the source that the token was read from, [offset, end):
  // for a group both delimiters and all between, for a doc comment (every
  // token of it) the whole comment. Offsets are into the source as given,
  // before `\r\n` became `\n`.
  std::uint32_t offset = 0;
  std::uint32_t end = 0;
};

struct LexedSource {
  TokenStream tokens;
  // positions[id] is where span `id` starts; positions[0] is the call site
  // (line 0). The lexer reserves ids 1.. for the tokens it makes.
  Array<SourcePosition> positions;
};

// The language editions, as far as the lexer tells them apart: 2021
// reserves prefixes (`k#x`, `k"x"`, `'a#`) and adds C strings and raw
// lifetimes, 2024 reserves guarded strings (`#"x"#`) and `##`. 2015 and 2018
// lex alike: raw identifiers exist in both.
enum class Edition : std::uint8_t { Rust2015, Rust2018, Rust2021, Rust2024 };

struct LexError {
  String message;
  SourcePosition position;
};

// Lexes `source` as `edition` does. Doc comments become
// `#[doc = "..."]` (`#![doc = ...]` for inner ones) exactly as the compiler
// hands them to macros, every token of one carrying the comment's position.
// A punct is joint when the next character starts another punct token.
// Numbers lex as the compiler lexes them, without looking back: `t.0.1` is
// `t`, `.` and the float `0.1`. A byte order mark, a shebang line and `\r\n`
// line ends are read as the compiler reads them. Returns false and fills
// `error` for input that is not valid Rust at the token level, and for
// delimiters nested deeper than kMaxWireNesting.
bool lex(Str source, LexedSource& out, LexError& error,
         Edition edition = Edition::Rust2021);

// For templates and tests: lexes with every span set to `span`, as the 2021
// edition does. Throws
// InternalError on a lexing failure.
TokenStream lex_with_span(Str source, SpanId span = kCallSite);
// The same for source that may not lex: returns false and fills `error`.
bool lex_with_span(Str source, SpanId span, TokenStream& out, LexError& error);

}  // namespace tarnvec
