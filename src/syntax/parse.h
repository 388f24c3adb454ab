// Parsers of item syntax over token trees.
//
// Invisible groups (Delimiter::None, which the compiler wraps around
// `macro_rules!` fragments such as `$t:ty`, `$v:vis`, `$e:expr` or
// `$l:lifetime`) are looked through wherever such a fragment can stand, so
// generated items parse as if typed by hand; the parsed pieces keep the
// groups, which the answer writes out (invisible_groups.h). Nesting deeper
// than kMaxNesting is an error, never a stack overflow.
#pragma once

#include <cstdint>

#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/optional.h"
#include "syntax/str.h"
#include "syntax/token.h"

namespace tarnvec {

// How deep types and expressions may nest for the parser, whose recursion
// costs at most about 730 bytes of stack per level in a debug build with the
// expansion that follows (see kMaxWireNesting for the stack there).
inline constexpr int kMaxNesting = 1024;
inline constexpr const char* kTooDeepMessage =
    "nested too deeply: tarnvec_derive reads at most 1024 levels of nested "
    "types and expressions";
// How much deeper than kMaxNesting an item that an expansion generated may
// nest: a companion wraps each input type in a few more levels of its own.
inline constexpr int kGeneratedNestingRoom = 8;

// A whole token stream as a struct, enum or union. Anything else (a function,
// trailing tokens, a malformed field) is an error at the offending token.
Expected<DeriveInput> parse_derive_input(const TokenStream& tokens);
// The same for an item that an expansion built around input tokens, with
// kGeneratedNestingRoom more levels: what the input could nest, the generated
// item can nest with the levels the expansion added.
Expected<DeriveInput> parse_generated_derive_input(const TokenStream& tokens);

// Exactly one identifier and nothing else; keywords are refused.
Expected<Token> parse_single_ident(const TokenStream& tokens);

// A whole token stream as one type.
Expected<Type> parse_type(const TokenStream& tokens);

// `#[path(a, b, c,)]`: parentheses required, every element one identifier
// (keywords refused), optional trailing comma.
Expected<Array<Token>> parse_ident_list_args(const Attribute& attr);

// `#[path(any tokens)]`: parentheses required; the tokens inside, unchanged.
Expected<TokenStream> parse_paren_args(const Attribute& attr);

// A token stream that is exactly one literal (an optional leading `-` joins a
// numeric literal; invisible groups are looked through). Returns the literal
// text, `-` included, or nothing.
Optional<String> parse_single_literal(const TokenStream& tokens);

// The value of an integer literal's text (any radix, `_` separators, a type
// suffix). Nothing for other literals, negative values and values that do
// not fit in 64 bits.
Optional<std::uint64_t> integer_literal_value(Str text);

// The value of a byte literal's text (`b'a'`, `b'\n'`, `b'\xff'`), or
// nothing for any other text.
Optional<std::uint8_t> byte_literal_value(Str text);

// The item written back as tokens: its current attributes, then the tokens it
// was parsed from. Fields and variants are written with their current
// attributes, so attributes an expansion removed are gone.
TokenStream to_tokens(const DeriveInput& input);
TokenStream to_tokens(const Field& field);  // attributes and `rest`

}  // namespace tarnvec
