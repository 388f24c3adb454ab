// Token trees as the compiler's procedural-macro interface hands them out.
//
// Punctuation is one character per token, exactly like `proc_macro::Punct`:
// `::` is ':' (joint) followed by ':', and a lifetime `'a` is '\'' (joint)
// followed by the identifier `a`. Literals keep their source text. Every token
// carries a span id; id 0 is the call site of the macro.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvec {

using SpanId = std::uint32_t;
inline constexpr SpanId kCallSite = 0;

enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Group };
enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : std::uint8_t { Alone, Joint };

struct Token;
using TokenStream = std::vector<Token>;

struct Token {
  TokenKind kind = TokenKind::Punct;
  SpanId span = kCallSite;
  // Ident: the name without `r#`. Literal: the source text. Punct: one char.
  std::string text;
  bool raw = false;                       // Ident written as `r#name`
  Spacing spacing = Spacing::Alone;       // Punct only
  Delimiter delimiter = Delimiter::None;  // Group only
  TokenStream children;                   // Group only

  bool is_ident() const { return kind == TokenKind::Ident; }
  bool is_literal() const { return kind == TokenKind::Literal; }
  bool is_group() const { return kind == TokenKind::Group; }
  bool is_ident(std::string_view name) const {
    return kind == TokenKind::Ident && !raw && text == name;
  }
  bool is_punct(char c) const {
    return kind == TokenKind::Punct && text.size() == 1 && text[0] == c;
  }
  bool is_group(Delimiter d) const {
    return kind == TokenKind::Group && delimiter == d;
  }
  char punct() const { return kind == TokenKind::Punct ? text[0] : '\0'; }
};

// True for the characters that `proc_macro::Punct` accepts.
bool is_punct_char(char c);

// True for the words that may not name an item: strict and reserved keywords
// of the 2021 edition (`self`, `Self`, `super`, `crate` included). The
// compiler still accepts them as identifier tokens. `_` is not a keyword
// here; it is checked separately.
bool is_keyword(std::string_view word);

// True when `text` is a valid identifier for `Ident::new` (raw = false) or
// `Ident::new_raw` (raw = true): valid UTF-8, `_` or an XID_Start character
// followed by XID_Continue characters (the Unicode classes of the language's
// identifiers). Keywords pass (`Ident::new("struct")` is accepted), and so
// does `$crate`, which `macro_rules!` expansions hand to macros as one
// identifier; the raw form refuses `_`, `crate`, `self`, `super`, `Self` and
// `$crate`.
bool is_valid_ident(std::string_view text, bool raw);

// Builders. `make_ident` throws InternalError for text the language does not
// accept as an identifier, so the binding never sees an invalid name.
Token make_ident(std::string_view text, SpanId span = kCallSite);
Token make_punct(char c, Spacing spacing = Spacing::Alone,
                 SpanId span = kCallSite);
Token make_literal(std::string text, SpanId span = kCallSite);
Token make_group(Delimiter d, TokenStream children, SpanId span = kCallSite);
// A string literal holding `value`, escaped as Rust source.
Token make_string_literal(std::string_view value, SpanId span = kCallSite);
// An unsuffixed (`suffix` empty) or suffixed integer literal.
Token make_int_literal(std::uint64_t value, std::string_view suffix = {},
                       SpanId span = kCallSite);

// Appends `more` to `out`.
void append(TokenStream& out, const TokenStream& more);
void append(TokenStream& out, TokenStream&& more);

// Structural equality: kinds, texts, spacing, delimiters and spans.
bool same_tokens(const TokenStream& a, const TokenStream& b);

}  // namespace tarnvec
