// Record tags and the per-token writer shared by the wire encoders
// (the layout is described in wire.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "syntax/byte_writer.h"
#include "syntax/error.h"
#include "syntax/token.h"

namespace tarnvec {

enum WireTag : std::uint8_t {
  kIdent = 0,
  kPunct = 1,
  kLiteral = 2,
  kOpen = 3,
  kClose = 4,
  kText = 5,
};

// One token's record; for a group only its Open record. The record's room
// is claimed once and its fields stored through a pointer, with the text
// read once: in an unoptimised build every writer call and accessor stays a
// call, and this runs per token.
inline void write_record(ByteWriter& out, const Token& token) {
  switch (token.kind) {
    case TokenKind::Ident:
    case TokenKind::Literal: {
      const bool ident = token.kind == TokenKind::Ident;
      const std::size_t size = token.text.size();
      if (size > 0xFFFFFFFFu) internal_error("token text too long to encode");
      // tag, span, for an identifier raw, length, text
      std::uint8_t* p = out.claim((ident ? 10 : 9) + size);
      *p++ = ident ? kIdent : kLiteral;
      p = put_u32(p, token.span);
      if (ident) *p++ = token.raw ? 1 : 0;
      p = put_u32(p, static_cast<std::uint32_t>(size));
      if (size != 0) std::memcpy(p, token.text.data(), size);
      break;
    }
    case TokenKind::Punct: {
      if (token.text.size() != 1)
        internal_error("punct token without one character");
      std::uint8_t* p = out.claim(7);  // tag, span, char, spacing
      p[0] = kPunct;
      put_u32(p + 1, token.span);
      p[5] = static_cast<std::uint8_t>(token.text[0]);
      p[6] = token.spacing == Spacing::Joint ? 1 : 0;
      break;
    }
    case TokenKind::Group: {
      std::uint8_t* p = out.claim(6);  // tag, span, delimiter
      p[0] = kOpen;
      put_u32(p + 1, token.span);
      p[5] = static_cast<std::uint8_t>(token.delimiter);
      break;
    }
  }
}

}  // namespace tarnvec
