// The token cursor that the item parsers share, and the parsers of the parts
// of an item, used across the parse_*.cpp files.
//
// Internal parsers return false on failure and leave the error in the
// ParseState; the public functions of parse.h turn it into an Expected.
#pragma once

#include <cstddef>

#include "syntax/array.h"
#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/parse.h"
#include "syntax/str.h"
#include "syntax/token.h"

namespace tarnvec::parse_detail {

struct ParseState {
  int depth = 0;
  int max_depth = kMaxNesting;
  SpanId last_span = kCallSite;  // the last token consumed, for end-of-input
  Error error;
};

class Cursor {
 public:
  Cursor(const TokenStream& tokens, ParseState& state)
      : tokens_(&tokens),
        first_(tokens.begin()),
        size_(tokens.size()),
        state_(&state) {}

  ParseState& state() const { return *state_; }
  const TokenStream& tokens() const { return *tokens_; }
  std::size_t pos() const { return pos_; }
  TARNVEC_ALWAYS_INLINE bool at_end() const { return pos_ >= size_; }
  TARNVEC_ALWAYS_INLINE const Token* peek(std::size_t ahead = 0) const {
    return pos_ + ahead < size_ ? first_ + pos_ + ahead : nullptr;
  }
  const Token& bump() {
    const Token& token = first_[pos_++];
    state_->last_span = token.span;
    return token;
  }
  // Returns to an earlier position (a failed attempt at an alternative).
  void rewind(std::size_t pos, SpanId last_span) {
    pos_ = pos;
    state_->last_span = last_span;
  }
  TokenStream slice(std::size_t from, std::size_t to) const {
    return TokenStream(first_ + from, first_ + to);
  }
  TokenStream since(std::size_t from) const { return slice(from, pos_); }

  bool peek_punct(char c, std::size_t ahead = 0) const;
  bool peek_ident(Str word, std::size_t ahead = 0) const;
  bool peek_group(Delimiter d, std::size_t ahead = 0) const;
  bool peek_path_sep(std::size_t ahead = 0) const;  // `::`
  // `'a`, or a `lifetime` fragment: an invisible group that holds one.
  bool peek_lifetime(std::size_t ahead = 0) const;
  bool peek_arrow(std::size_t ahead = 0) const;  // `->`
  // A lone `=`, not the start of `==` or `=>`.
  bool peek_eq(std::size_t ahead = 0) const;
  // A lone `:`, not the start of `::`.
  bool peek_colon(std::size_t ahead = 0) const;
  bool eat_punct(char c);
  bool eat_ident(Str word);

  // "expected <what>" at the current token, or "unexpected end of input,
  // expected <what>" at the last token seen. Always returns false.
  bool fail_expected(Str what);
  bool fail_at(SpanId span, String message);
  bool fail_unexpected();  // "unexpected token" at the current token
  bool expect_end() { return at_end() || fail_unexpected(); }
  bool expect_punct(char c);

 private:
  const TokenStream* tokens_;
  // The stream's tokens, read here directly: the stream does not change
  // while it is parsed, and every peek would otherwise call its accessors.
  const Token* first_;
  std::size_t size_;
  ParseState* state_;
  std::size_t pos_ = 0;
};

// One level of recursion; `too_deep` once the level passes the state's
// max_depth.
class NestingGuard {
 public:
  explicit NestingGuard(ParseState& state) : state_(state) { ++state_.depth; }
  ~NestingGuard() { --state_.depth; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  bool too_deep() const { return state_.depth > state_.max_depth; }

 private:
  ParseState& state_;
};

// Records "nesting too deep" at the current token (or the last one seen).
bool fail_nesting(Cursor& cursor);

// An identifier that may name an item or field: raw, or not a keyword.
bool is_plain_ident(const Token& token);
// An identifier that may stand as a path segment: also `crate`, `self`,
// `super` and `Self`.
bool is_path_segment(const Token& token);
// The group's contents when it is an invisible group, else null.
const TokenStream* invisible_contents(const Token* token);
// The two tokens of the lifetime when the token is an invisible group that
// holds exactly one (a `lifetime` fragment, maybe wrapped again), else null.
const TokenStream* lifetime_fragment(const Token* token);

// ---- parts of an item (parse_item.cpp, parse_attr.cpp, parse_type.cpp,
// parse_generics.cpp) ----

// An identifier for an item, field or variant name (keywords refused).
bool parse_ident(Cursor& cursor, Token& out);
// `'a`, also inside a fragment: appends its two tokens to `out`.
bool parse_lifetime(Cursor& cursor, TokenStream* out);
bool parse_outer_attrs(Cursor& cursor, Array<Attribute>& out);
bool parse_visibility(Cursor& cursor, Visibility& out);
// A type; `allow_plus` permits a bare `A + B` trait object at this position.
bool parse_type(Cursor& cursor, Type& out, bool allow_plus);
// A path in type position: segments with angle-bracketed or parenthesised
// arguments, an optional leading `::`.
bool parse_type_path(Cursor& cursor, Path& out);
// A path of plain segments without arguments (attributes, `pub(in ...)`).
bool parse_simple_path(Cursor& cursor, bool& leading_colon,
                       Array<Token>& segments);
// `Bound + 'a + ?Sized + for<'x> Tr<'x>`; an empty list when nothing follows.
bool parse_bounds(Cursor& cursor);
// `for<'a, 'b>`, when present.
bool parse_for_lifetimes(Cursor& cursor);
bool parse_generics(Cursor& cursor, Generics& out);
bool parse_where_clause(Cursor& cursor, Generics& out);
// A struct, enum or union filling the rest of the cursor.
bool parse_item(Cursor& cursor, DeriveInput& out);

}  // namespace tarnvec::parse_detail
