/*
 * Computes span ranges and turns an Error into the tokens of a `::core::compile_error!` call;
 * internal_error throws instead, for failures that must not become compile errors.
 */
#include "syntax/error.h"

#include "syntax/moves.h"
#include "syntax/token.h"

namespace tarnvec {

SpanRange span_of(const TokenStream& tokens) {
  if (tokens.empty()) return {};
  return {tokens.front().span, tokens.back().span};
}

SpanRange span_of(const Token& token) { return {token.span, token.span}; }

TokenStream to_compile_error(const Error& error) {
  SpanId first = error.span.first;
  SpanId last = error.span.last;
  TokenStream tokens;
  tokens.reserve(7);
  // The leading `::` is a joint colon and an alone one. It makes the path start at the crate
  // names, so a module called `core` in the user's code cannot capture it.
  tokens.push_back(make_punct(':', Spacing::Joint, first));
  tokens.push_back(make_punct(':', Spacing::Alone, first));
  tokens.push_back(make_ident("core", first));
  tokens.push_back(make_punct(':', Spacing::Joint, first));
  tokens.push_back(make_punct(':', Spacing::Alone, first));
  tokens.push_back(make_ident("compile_error", first));
  tokens.push_back(make_punct('!', Spacing::Alone, first));
  TokenStream message;
  message.push_back(make_string_literal(error.message, last));
  tokens.push_back(make_group(Delimiter::Brace, tarnvec::move(message), last));
  return tokens;
}

void internal_error(String message) {
  throw InternalError{tarnvec::move(message)};
}

}  // namespace tarnvec
