// Helpers for the parser tests: lexing snippets with real spans, naming the
// token a span points at, and splicing invisible groups into lexed input.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/token.h"

namespace tarnvec::parse_test {

inline TokenStream lexed(std::string_view source) {
  LexedSource out;
  LexError error;
  if (!lex(source, out, error)) {
    ADD_FAILURE() << "cannot lex `" << source << "`: " << error.message;
  }
  return out.tokens;
}

// Rust-like text of the tokens, for messages and comparisons (one space
// between tokens, none after a joint punctuation mark).
inline std::string text(const TokenStream& tokens) {
  std::string out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    switch (token.kind) {
      case TokenKind::Group: {
        static constexpr const char* kOpen[] = {"(", "{", "[", "«"};
        static constexpr const char* kClose[] = {")", "}", "]", "»"};
        int d = static_cast<int>(token.delimiter);
        out += kOpen[d] + text(token.children) + kClose[d];
        break;
      }
      case TokenKind::Ident:
        out += (token.raw ? "r#" : "") + token.text;
        break;
      default:
        out += token.text;
    }
    // Joint marks glue as in the source (`::`, `->`, `'a`), but a joint
    // mark before a lifetime (`<'a`) is written apart from it.
    bool glued =
        token.kind == TokenKind::Punct && token.spacing == Spacing::Joint &&
        i + 1 < tokens.size() &&
        (token.is_punct('\'') || (tokens[i + 1].kind == TokenKind::Punct &&
                                  !tokens[i + 1].is_punct('\'')));
    if (!glued && i + 1 < tokens.size()) out += ' ';
  }
  return out;
}

// The text of the token carrying `span` ("<call site>" for span 0): a
// group's opening delimiter, otherwise the token itself.
inline std::string token_at(const TokenStream& tokens, SpanId span) {
  if (span == kCallSite) return "<call site>";
  for (const Token& token : tokens) {
    if (token.span == span) {
      if (!token.is_group()) return token.text.str();
      static constexpr const char* kOpen[] = {"(", "{", "[", "«"};
      return kOpen[static_cast<int>(token.delimiter)];
    }
    if (token.is_group()) {
      std::string inner = token_at(token.children, span);
      if (!inner.empty()) return inner;
    }
  }
  return {};
}

// `tokens` with every identifier `marker` (at any depth) replaced by an
// invisible group holding `content`, as a `macro_rules!` fragment would be.
inline TokenStream splice(const TokenStream& tokens, std::string_view marker,
                          const TokenStream& content) {
  TokenStream out;
  for (const Token& token : tokens) {
    if (token.is_ident(marker)) {
      out.push_back(make_group(Delimiter::None, content, 9000));
    } else if (token.is_group()) {
      Token copy = token;
      copy.children = splice(token.children, marker, content);
      out.push_back(std::move(copy));
    } else {
      out.push_back(token);
    }
  }
  return out;
}

}  // namespace tarnvec::parse_test
