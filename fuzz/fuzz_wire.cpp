// Fuzzes the token layer. An even first byte feeds the rest to the wire
// decoder as an untrusted buffer; an odd one lexes it as source.
//
// Wire: a buffer that decodes must encode back to exactly the same bytes
// (every field has one valid encoding), and the printers and the item parser
// must cope with whatever it holds.
// Source: what lexes must print as source that lexes back to the same
// tokens, and must survive the wire unchanged, also as an engine answer
// (call-site runs as source text) with a mix of call-site and real spans.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/error.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/printer.h"
#include "syntax/wire.h"

using namespace tarnvec;

namespace {

constexpr std::uint32_t kSpanCount = 64;

void clear_spans(TokenStream& tokens) {
  for (Token& token : tokens) {
    token.span = kCallSite;
    clear_spans(token.children);
  }
}

// Gives most tokens the call-site span, so that answers hold runs of text
// between tokens that keep their own.
void mix_spans(TokenStream& tokens) {
  for (Token& token : tokens) {
    if (token.span % 3 != 0) token.span = kCallSite;
    mix_spans(token.children);
  }
}

void check_answer(TokenStream tokens, std::uint32_t span_count) {
  mix_spans(tokens);
  std::size_t len = 0;
  std::uint8_t* answer = encode_answer(tokens, len);
  TokenStream decoded;
  WireError error;
  const bool ok = decode_tokens(answer, len, span_count, decoded, error,
                                /*accept_text=*/true);
  std::free(answer);
  if (!ok || !same_tokens(decoded, tokens)) std::abort();
}

void check_wire(const std::uint8_t* data, std::size_t size) {
  TokenStream tokens;
  WireError error;
  if (!decode_tokens(data, size, kSpanCount, tokens, error)) {
    if (error.message.empty() || error.span >= kSpanCount) std::abort();
    return;
  }
  Array<std::uint8_t> encoded;
  encode_tokens(tokens, encoded);
  if (encoded.size() != size ||
      (size != 0 && !std::equal(encoded.begin(), encoded.end(), data))) {
    std::abort();
  }
  (void)to_string(tokens);
  (void)to_source(tokens);
  Expected<DeriveInput> input = parse_derive_input(tokens);
  if (input) (void)to_tokens(*input);
}

void check_source(std::string_view source) {
  LexedSource lexed;
  LexError error;
  if (!lex(source, lexed, error)) return;
  TokenStream tokens = lexed.tokens;
  clear_spans(tokens);

  std::string printed = to_source(lexed.tokens);
  LexedSource again;
  if (!lex(printed, again, error)) std::abort();
  clear_spans(again.tokens);
  if (!same_tokens(again.tokens, tokens)) std::abort();

  Array<std::uint8_t> encoded;
  encode_tokens(lexed.tokens, encoded);
  TokenStream decoded;
  WireError wire_error;
  if (!decode_tokens(encoded.data(), encoded.size(),
                     static_cast<std::uint32_t>(lexed.positions.size()),
                     decoded, wire_error) ||
      !same_tokens(decoded, lexed.tokens)) {
    std::abort();
  }
  (void)to_string(lexed.tokens);
  check_answer(lexed.tokens,
               static_cast<std::uint32_t>(lexed.positions.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    check_wire(data + 1, size - 1);
  } else {
    check_source(
        std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  }
  return 0;
}
