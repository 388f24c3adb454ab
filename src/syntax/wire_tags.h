// Record tags and the per-token writer shared by the wire encoders
// (the layout is described in wire.h).
#pragma once

#include <cstdint>

#include "syntax/byte_writer.h"
#include "syntax/error.h"
#include "syntax/str.h"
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

inline void write_text_field(ByteWriter& out, Str text) {
  if (text.size() > 0xFFFFFFFFu)
    internal_error("token text too long to encode");
  out.u32(static_cast<std::uint32_t>(text.size()));
  out.bytes(text);
}

// One token's record; for a group only its Open record.
inline void write_record(ByteWriter& out, const Token& token) {
  switch (token.kind) {
    case TokenKind::Ident:
      out.u8(kIdent);
      out.u32(token.span);
      out.u8(token.raw ? 1 : 0);
      write_text_field(out, token.text);
      break;
    case TokenKind::Punct:
      if (token.text.size() != 1)
        internal_error("punct token without one character");
      out.u8(kPunct);
      out.u32(token.span);
      out.u8(static_cast<std::uint8_t>(token.text[0]));
      out.u8(token.spacing == Spacing::Joint ? 1 : 0);
      break;
    case TokenKind::Literal:
      out.u8(kLiteral);
      out.u32(token.span);
      write_text_field(out, token.text);
      break;
    case TokenKind::Group:
      out.u8(kOpen);
      out.u32(token.span);
      out.u8(static_cast<std::uint8_t>(token.delimiter));
      break;
  }
}

}  // namespace tarnvec
