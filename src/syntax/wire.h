// The flat buffer that carries token streams between the Rust binding and
// the engine. Little-endian; one record per token:
//
//   0 Ident     u32 span, u8 raw, u32 len, len bytes of UTF-8
//   1 Punct     u32 span, u8 char (ASCII), u8 spacing (0 alone, 1 joint)
//   2 Literal   u32 span, u32 len, len bytes of UTF-8 source text
//   3 Open      u32 span, u8 delimiter (0 paren, 1 brace, 2 bracket, 3 none)
//   4 Close
//   5 Text      u32 len, len bytes of Rust source (engine answers only)
//
// A Text record stands for the tokens its source lexes to, every one of them
// with the call-site span. The engine writes the call-site parts of its
// answer that way, so the binding turns each into tokens with one
// `TokenStream::from_str` instead of one compiler call per token. The
// binding never sends Text; the engine refuses it in input.
//
// Span ids index the binding's table of spans; 0 is the call site. The engine
// never trusts a buffer: every length, tag, character, nesting depth and span
// id is checked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/array.h"
#include "syntax/str.h"
#include "syntax/token.h"

namespace tarnvec {

// How deep groups may nest. The engine runs on the compiler's thread (8 MiB
// of stack in rustc 1.95) and its token trees are walked recursively; a level
// costs at most about 210 bytes of stack there in a debug build, so 2048
// levels stay far below a tenth of it. Deeper input is an error.
inline constexpr int kMaxWireNesting = 2048;
inline constexpr const char* kTooDeepGroupsMessage =
    "nested too deeply: tarnvec_derive reads at most 2048 levels of brackets";

struct WireError {
  String message;
  // The last well-formed token before the fault (the call site when there
  // is none), or for nesting too deep the group that goes past the limit.
  SpanId span = kCallSite;
};

// Decodes `len` bytes. `span_count` is the size of the binding's span table:
// an id at or above it is a fault. Returns false and fills `error` on any
// malformed input.
// `accept_text` admits Text records, to read back an answer.
bool decode_tokens(const std::uint8_t* data, std::size_t len,
                   std::uint32_t span_count, TokenStream& out, WireError& error,
                   bool accept_text = false);

// One record per token, no Text records: what the binding sends.
void encode_tokens(const TokenStream& tokens, Array<std::uint8_t>& out);

// The engine's answer: like encode_tokens, but each maximal run of
// call-site tokens that reads back exactly as written becomes one Text
// record. Returns a malloc'd buffer for std::free (null when `len` is 0).
std::uint8_t* encode_answer(const TokenStream& tokens, std::size_t& len);

}  // namespace tarnvec
