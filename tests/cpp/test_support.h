// Helpers for the expansion tests: lexing and parsing Rust snippets with real
// spans, comparing generated tokens with expected Rust text, and looking up
// the spans of generated tokens.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "syntax/array.h"
#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/printer.h"
#include "syntax/str.h"
#include "syntax/token.h"

namespace tarnvec {

// GoogleTest shows the engine's strings quoted and escaped, as it shows
// std::string.
inline void PrintTo(Str text, std::ostream* os) {
  *os << ::testing::PrintToString(std::string_view(text));
}
inline void PrintTo(const String& text, std::ostream* os) {
  PrintTo(text.view(), os);
}
inline void PrintTo(const TokenText& text, std::ostream* os) {
  PrintTo(text.view(), os);
}

}  // namespace tarnvec

namespace tarnvec::test {

// Lexes `source` with spans numbered from 1 in source order. A lexing
// failure is a test failure (and an empty result).
inline LexedSource lex_source(std::string_view source) {
  LexedSource out;
  LexError error;
  if (!lex(source, out, error)) {
    ADD_FAILURE() << "cannot lex test source at " << error.position.line << ":"
                  << error.position.column << ": " << error.message << "\n"
                  << source;
  }
  return out;
}

// An item parsed from Rust source, with the lexed spans kept so a test can
// compare the spans of generated tokens with those of the input.
struct ParsedItem {
  LexedSource source;
  DeriveInput input;
  bool ok = false;
};

inline ParsedItem parse_item(std::string_view source) {
  ParsedItem item;
  item.source = lex_source(source);
  Expected<DeriveInput> parsed = parse_derive_input(item.source.tokens);
  if (!parsed) {
    ADD_FAILURE() << "cannot parse test item: " << parsed.error().message
                  << "\n"
                  << source;
    return item;
  }
  item.input = std::move(*parsed);
  item.ok = true;
  return item;
}

inline const char* kind_name(TokenKind kind) {
  switch (kind) {
    case TokenKind::Ident:
      return "ident";
    case TokenKind::Punct:
      return "punct";
    case TokenKind::Literal:
      return "literal";
    case TokenKind::Group:
      return "group";
  }
  return "?";
}

inline std::string describe(const Token& token) {
  std::string out = kind_name(token.kind);
  out += " `";
  if (token.is_group()) {
    out += to_string(TokenStream{token});
  } else {
    if (token.raw) out += "r#";
    out += token.text;
  }
  out += "`";
  return out;
}

// Where `actual` first differs from `expected` in kinds, texts, raw flags and
// delimiters, or empty when they agree. The spacing of a punctuation mark is
// compared only where another punctuation mark follows it, the one place it
// changes what the tokens mean (`::` against `: :`); angle brackets are the
// exception, as the parser splits `<<` and `>>` around a copied type either
// way. Spans are not compared.
inline std::string first_difference(const TokenStream& actual,
                                    const TokenStream& expected,
                                    const std::string& path = "") {
  std::size_t common =
      actual.size() < expected.size() ? actual.size() : expected.size();
  for (std::size_t i = 0; i < common; ++i) {
    const Token& a = actual[i];
    const Token& e = expected[i];
    std::string where = path + "[" + std::to_string(i) + "]";
    if (a.kind != e.kind || a.text != e.text || a.raw != e.raw ||
        (a.is_group() && a.delimiter != e.delimiter)) {
      return where + ": got " + describe(a) + ", expected " + describe(e);
    }
    if (a.kind == TokenKind::Punct && !a.is_punct('<') && !a.is_punct('>') &&
        i + 1 < expected.size() && expected[i + 1].kind == TokenKind::Punct &&
        a.spacing != e.spacing) {
      return where + ": spacing of `" + a.text + "` differs";
    }
    if (a.is_group()) {
      std::string inner = first_difference(a.children, e.children, where);
      if (!inner.empty()) return inner;
    }
  }
  if (actual.size() != expected.size()) {
    std::string where = path + "[" + std::to_string(common) + "]";
    if (actual.size() > expected.size()) {
      return where + ": unexpected extra " + describe(actual[common]);
    }
    return where + ": missing " + describe(expected[common]);
  }
  return {};
}

// Passes when `actual` is, token for token, the Rust text `expected`.
inline ::testing::AssertionResult TokensAre(const TokenStream& actual,
                                            std::string_view expected) {
  TokenStream wanted = lex_with_span(expected);
  std::string difference = first_difference(actual, wanted);
  if (difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << difference << "\n  actual:   " << to_string(actual)
         << "\n  expected: " << to_string(wanted);
}

// Every token of `tokens`, groups before their contents, in order.
inline void flatten_into(const TokenStream& tokens, Array<const Token*>& out) {
  for (const Token& token : tokens) {
    out.push_back(&token);
    if (token.is_group()) flatten_into(token.children, out);
  }
}

inline Array<const Token*> flatten(const TokenStream& tokens) {
  Array<const Token*> out;
  flatten_into(tokens, out);
  return out;
}

// The spans of every identifier or literal spelled `text`, in order.
inline Array<SpanId> spans_of(const TokenStream& tokens,
                              std::string_view text) {
  Array<SpanId> spans;
  for (const Token* token : flatten(tokens)) {
    if (!token->is_group() && token->text == text) spans.push_back(token->span);
  }
  return spans;
}

// The span of the `nth` (from 0) token spelled `text` in the lexed input,
// which is what a copied input token must still carry.
inline SpanId input_span(const LexedSource& source, std::string_view text,
                         std::size_t nth = 0) {
  Array<SpanId> spans = spans_of(source.tokens, text);
  if (nth >= spans.size()) {
    ADD_FAILURE() << "no token `" << text << "` #" << nth << " in the input";
    return kCallSite;
  }
  return spans[nth];
}

// The message and span range of a `::core::compile_error! { "..." }` output
// (what to_compile_error writes), or an empty message when `tokens` is not
// exactly one such invocation.
struct CompileError {
  std::string message;
  SpanRange span;
};

inline CompileError read_compile_error(const TokenStream& tokens) {
  CompileError out;
  if (tokens.size() != 8 || !tokens[0].is_punct(':') ||
      !tokens[1].is_punct(':') || !tokens[2].is_ident("core") ||
      !tokens[3].is_punct(':') || !tokens[4].is_punct(':') ||
      !tokens[5].is_ident("compile_error") || !tokens[6].is_punct('!') ||
      !tokens[7].is_group() || tokens[7].children.size() != 1 ||
      !tokens[7].children[0].is_literal()) {
    return out;
  }
  std::string_view literal = tokens[7].children[0].text;
  // The messages of the expansions hold no quotes or backslashes, so the
  // literal is the message between its quotation marks.
  if (literal.size() >= 2) out.message = literal.substr(1, literal.size() - 2);
  out.span = {tokens[0].span, tokens[7].span};
  return out;
}

// Passes when `tokens` is exactly the compile error `message` over `span`.
inline ::testing::AssertionResult IsCompileError(const TokenStream& tokens,
                                                 std::string_view message,
                                                 SpanRange span) {
  TokenStream expected = to_compile_error({std::string(message), span});
  if (same_tokens(tokens, expected)) return ::testing::AssertionSuccess();
  CompileError got = read_compile_error(tokens);
  return ::testing::AssertionFailure()
         << "expected compile error \"" << message << "\" at spans "
         << span.first << ".." << span.last << "\n  got: "
         << (got.message.empty() ? std::string(to_string(tokens))
                                 : "\"" + got.message + "\" at spans " +
                                       std::to_string(got.span.first) + ".." +
                                       std::to_string(got.span.last));
}

// Whether `tokens` are exactly one `const _: () = { ... };` item, the block
// in which an attribute macro's driver error hides its copy of the item.
inline bool is_hidden_copy(const TokenStream& tokens) {
  return tokens.size() == 7 && tokens[0].is_ident("const") &&
         tokens[1].text == "_" && tokens[2].is_punct(':') &&
         tokens[3].is_group(Delimiter::Parenthesis) &&
         tokens[3].children.empty() && tokens[4].is_punct('=') &&
         tokens[5].is_group(Delimiter::Brace) && tokens[6].is_punct(';');
}

// An attribute macro's driver error is the compile error, then nothing or
// the item's hidden copy: the error's tokens, or nothing when `tokens` are
// not of that shape.
inline TokenStream driver_error_tokens(const TokenStream& tokens) {
  constexpr std::size_t kErrorSize = 8;  // `::core::compile_error!{..}`
  if (tokens.size() < kErrorSize) return {};
  TokenStream rest(tokens.begin() + kErrorSize, tokens.end());
  if (!rest.empty() && !is_hidden_copy(rest)) return {};
  return TokenStream(tokens.begin(), tokens.begin() + kErrorSize);
}

// Passes when `tokens` are the driver error `message` over `span`, followed
// by nothing or by the item's hidden copy.
inline ::testing::AssertionResult IsDriverError(const TokenStream& tokens,
                                                std::string_view message,
                                                SpanRange span) {
  TokenStream error = driver_error_tokens(tokens);
  if (error.empty()) {
    return ::testing::AssertionFailure()
           << "expected driver error \"" << message
           << "\" and nothing or a hidden copy after it\n  got: "
           << to_string(tokens);
  }
  return IsCompileError(error, message, span);
}

// `tokens` with each top-level `const _: () = { ... };` that holds generated
// impls replaced by the items inside it, without the `use` statements it
// begins with: the expansion as the items read, for comparing with an
// expected text. A block that begins with no `use` (a driver error's copy of
// the item) stays as it is.
inline TokenStream open_impl_blocks(const TokenStream& tokens) {
  TokenStream out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    TokenStream rest(tokens.begin() + i,
                     tokens.begin() + std::min(tokens.size(), i + 7));
    const TokenStream* body =
        is_hidden_copy(rest) ? &tokens[i + 5].children : nullptr;
    if (body == nullptr || body->empty() || !(*body)[0].is_ident("use")) {
      out.push_back(tokens[i]);
      continue;
    }
    std::size_t at = 0;
    while (at < body->size() && (*body)[at].is_ident("use")) {
      while (at < body->size() && !(*body)[at].is_punct(';')) ++at;
      ++at;
    }
    out.insert(out.end(), body->begin() + at, body->end());
    i += 6;
  }
  return out;
}

// Replaces every `from` in `text` by `to`: fills the `@hole`s of an expected
// expansion written as one template.
inline void replace_all(std::string& text, std::string_view from,
                        std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace tarnvec::test
