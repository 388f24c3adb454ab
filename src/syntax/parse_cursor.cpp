/*
 * Provides the lookahead, consuming and error steps that the item parsers are built from, along
 * with the parsers for identifiers and lifetimes. The peek functions test tokens at an offset and
 * move nothing; the eat and expect functions advance only on a match. A failure is written to the
 * ParseState that nested cursors can share, and the false result lets a caller return the failing
 * call directly. Operators such as `::` and `->` are two punctuation tokens here, so the first
 * one's spacing decides whether they belong together.
 */
#include "syntax/parse_cursor.h"

#include "syntax/moves.h"

namespace tarnvec::parse_detail {

bool Cursor::peek_punct(char c, std::size_t ahead) const {
  const Token* token = peek(ahead);
  return token != nullptr && token->is_punct(c);
}

bool Cursor::peek_ident(Str word, std::size_t ahead) const {
  const Token* token = peek(ahead);
  return token != nullptr && token->is_ident(word);
}

bool Cursor::peek_group(Delimiter d, std::size_t ahead) const {
  const Token* token = peek(ahead);
  return token != nullptr && token->is_group(d);
}

bool Cursor::peek_path_sep(std::size_t ahead) const {
  const Token* first = peek(ahead);
  return first != nullptr && first->is_punct(':') &&
         first->spacing == Spacing::Joint && peek_punct(':', ahead + 1);
}

namespace {

bool is_lifetime(const Token* quote, const Token* name) {
  return quote != nullptr && quote->is_punct('\'') &&
         quote->spacing == Spacing::Joint && name != nullptr &&
         name->is_ident();
}

}  // namespace

bool Cursor::peek_lifetime(std::size_t ahead) const {
  // The plain form spans two tokens but a fragment only one, so consume a match through
  // parse_lifetime, not with two bumps.
  return is_lifetime(peek(ahead), peek(ahead + 1)) ||
         lifetime_fragment(peek(ahead)) != nullptr;
}

bool Cursor::peek_arrow(std::size_t ahead) const {
  const Token* first = peek(ahead);
  return first != nullptr && first->is_punct('-') &&
         first->spacing == Spacing::Joint && peek_punct('>', ahead + 1);
}

bool Cursor::peek_eq(std::size_t ahead) const {
  const Token* token = peek(ahead);
  if (token == nullptr || !token->is_punct('=')) return false;
  // Joint spacing alone does not rule out a lone `=`: in `N=-1` the next token is `-`, so this is
  // still true, while `==` and `=>` give false.
  return token->spacing == Spacing::Alone ||
         !(peek_punct('=', ahead + 1) || peek_punct('>', ahead + 1));
}

bool Cursor::peek_colon(std::size_t ahead) const {
  return peek_punct(':', ahead) && !peek_path_sep(ahead);
}

bool Cursor::eat_punct(char c) {
  if (!peek_punct(c)) return false;
  bump();
  return true;
}

bool Cursor::eat_ident(Str word) {
  if (!peek_ident(word)) return false;
  bump();
  return true;
}

bool Cursor::fail_at(SpanId span, String message) {
  state_->error = Error{tarnvec::move(message), SpanRange{span, span}};
  return false;
}

bool Cursor::fail_expected(Str what) {
  if (at_end()) {
    // With no token left to point at, the error lands on the last consumed one. Parsers that step
    // into a group therefore reset last_span once they leave it.
    return fail_at(state_->last_span,
                   "unexpected end of input, expected " + what);
  }
  return fail_at(peek()->span, "expected " + what);
}

bool Cursor::fail_unexpected() {
  if (at_end()) return fail_at(state_->last_span, "unexpected end of input");
  return fail_at(peek()->span, "unexpected token");
}

bool Cursor::expect_punct(char c) {
  if (eat_punct(c)) return true;
  return fail_expected(String("`") + c + "`");
}

bool fail_nesting(Cursor& cursor) {
  SpanId span =
      cursor.at_end() ? cursor.state().last_span : cursor.peek()->span;
  return cursor.fail_at(span, kTooDeepMessage);
}

bool is_plain_ident(const Token& token) {
  return token.is_ident() &&
         (token.raw || (!is_keyword(token.text) && !token.text.is_char('_')));
}

bool is_path_segment(const Token& token) {
  if (!token.is_ident()) return false;
  if (token.raw) return true;
  const TokenText& t = token.text;
  // Keywords have two bytes or more; of one byte only `_` is refused.
  if (t.size() == 1) return !t.is_char('_');
  // Tested before the keyword check so that these four pass whatever it says; the length test
  // spares most names the comparisons.
  if ((t.size() == 4 || t.size() == 5) &&
      (t == "crate" || t == "self" || t == "super" || t == "Self")) {
    return true;
  }
  return !is_keyword(t);
}

const TokenStream* invisible_contents(const Token* token) {
  if (token == nullptr || !token->is_group(Delimiter::None)) return nullptr;
  return &token->children;
}

const TokenStream* lifetime_fragment(const Token* token) {
  // Each round goes one group inward, and only while the group holds a single token. A group
  // around a group around `'a` has size 1, then size 2, and the inner stream is returned.
  for (const TokenStream* inner = invisible_contents(token); inner != nullptr;
       inner = inner->size() == 1 ? invisible_contents(&(*inner)[0])
                                  : nullptr) {
    if (inner->size() == 2 && is_lifetime(&(*inner)[0], &(*inner)[1])) {
      return inner;
    }
  }
  return nullptr;
}

bool parse_ident(Cursor& cursor, Token& out) {
  const Token* token = cursor.peek();
  // A refused word is named in the message: `_` is reported as such, other words as a keyword.
  // Anything that is no identifier gets the general message below.
  if (token != nullptr && token->is_ident() && !is_plain_ident(*token)) {
    return cursor.fail_at(
        token->span, "expected identifier, found " +
                         String(token->text == "_" ? "" : "keyword ") + "`" +
                         token->text + "`");
  }
  if (token == nullptr || !token->is_ident()) {
    return cursor.fail_expected("identifier");
  }
  out = cursor.bump();
  return true;
}

bool parse_lifetime(Cursor& cursor, TokenStream* out) {
  // Must come before the peek below, which also accepts a fragment and would then lead to two
  // bumps for one token. Either way `out` gains exactly the quote and the name.
  if (const TokenStream* inner = lifetime_fragment(cursor.peek())) {
    cursor.bump();
    if (out != nullptr) append(*out, *inner);
    return true;
  }
  if (!cursor.peek_lifetime()) return cursor.fail_expected("lifetime");
  const Token& quote = cursor.bump();
  const Token& name = cursor.bump();
  if (out != nullptr) {
    out->push_back(quote);
    out->push_back(name);
  }
  return true;
}

}  // namespace tarnvec::parse_detail
