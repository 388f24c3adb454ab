/*
 * Turns the flat record buffer into nested token streams and back. Decoding pulls fields through a
 * bounds-checked reader and appends finished tokens to the innermost open stream; an Open record
 * sets the enclosing stream aside on an explicit stack, and the matching Close wraps what was
 * collected into a group and resumes the outer stream. The first fault fills the caller's error
 * and stops the loop, so the output stream is assigned only after the whole buffer has decoded
 * with no group left open. Encoding walks the tree with a stack of its own and appends the records
 * to the caller's bytes.
 */
#include "syntax/wire.h"

#include <cstring>

#include "syntax/byte_writer.h"
#include "syntax/error.h"
#include "syntax/lexer.h"
#include "syntax/moves.h"
#include "syntax/str.h"
#include "syntax/unicode.h"
#include "syntax/wire_tags.h"

namespace tarnvec {
namespace {

// A forward cursor over a borrowed buffer. `pos_` stays at or below `len_`, so `len_ - pos_`
// cannot wrap and is the count of unread bytes that each read checks first.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t len) : data_(data), len_(len) {}

  bool done() const { return pos_ >= len_; }

  bool u8(std::uint8_t& value) {
    if (len_ - pos_ < 1) return false;
    value = data_[pos_++];
    return true;
  }

  // Assembled byte by byte, so neither the alignment of the buffer nor the host's byte order
  // matters: 01 02 00 00 reads as 513.
  bool u32(std::uint32_t& value) {
    if (len_ - pos_ < 4) return false;
    value = static_cast<std::uint32_t>(data_[pos_]) |
            static_cast<std::uint32_t>(data_[pos_ + 1]) << 8 |
            static_cast<std::uint32_t>(data_[pos_ + 2]) << 16 |
            static_cast<std::uint32_t>(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return true;
  }

  // A u32 length and that many bytes.
  bool text(Str& value) {
    std::uint32_t size;
    if (!u32(size)) return false;
    // Compared with what remains instead of adding to `pos_`, so a huge length cannot overflow the
    // sum.
    if (len_ - pos_ < size) return false;
    value = Str(reinterpret_cast<const char*>(data_ + pos_), size);
    pos_ += size;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t len_;
  std::size_t pos_ = 0;
};

// What an Open record leaves behind until its Close, which carries no span or delimiter of its
// own: both are kept here with the stream around the group.
struct OpenFrame {
  TokenStream enclosing;
  SpanId span;
  Delimiter delimiter;
};

class Decoder {
 public:
  Decoder(const std::uint8_t* data, std::size_t len, std::uint32_t span_count,
          WireError& error, bool accept_text)
      : reader_(data, len),
        span_count_(span_count),
        error_(error),
        accept_text_(accept_text) {}

  bool run(TokenStream& out) {
    while (!reader_.done()) {
      std::uint8_t tag;
      // The result can be ignored: `done()` was false, so at least one byte is left.
      reader_.u8(tag);
      bool ok;
      switch (tag) {
        case kIdent:
          ok = ident();
          break;
        case kPunct:
          ok = punct();
          break;
        case kLiteral:
          ok = literal();
          break;
        case kOpen:
          ok = open();
          break;
        case kClose:
          ok = close();
          break;
        case kText:
          // Where text is not accepted, the tag gets the same error as an unknown one.
          if (accept_text_) {
            ok = text();
            break;
          }
          [[fallthrough]];
        default:
          ok = fail("token buffer: unknown record tag " + decimal(tag));
      }
      if (!ok) return false;
    }
    if (!stack_.empty()) return fail("token buffer: group is never closed");
    out = tarnvec::move(current_);
    return true;
  }

 private:
  bool fail(String message, SpanId span) {
    error_.message = tarnvec::move(message);
    error_.span = span;
    return false;
  }
  bool fail(String message) { return fail(tarnvec::move(message), last_good_); }

  bool read_span(SpanId& span) {
    if (!reader_.u32(span)) return fail("token buffer: truncated record");
    // Valid ids run from 0 to `span_count_ - 1`, so a count of 0 refuses even the call site. The
    // error points at the last good token, since this id cannot be used.
    if (span >= span_count_) {
      return fail("token buffer: span id " + decimal(span) +
                  " is out of range");
    }
    return true;
  }

  bool ident() {
    SpanId span;
    std::uint8_t raw;
    Str text;
    if (!read_span(span)) return false;
    if (!reader_.u8(raw) || !reader_.text(text)) {
      return fail("token buffer: truncated identifier");
    }
    // The compiler made this identifier, so it is one by definition (its
    // Unicode version may well be newer than any table here). Only what the
    // engine itself relies on is checked, and a fault points at this token.
    if (raw > 1) {
      return fail("token buffer: bad raw flag on identifier", span);
    }
    if (text.empty()) {
      return fail("token buffer: empty identifier", span);
    }
    if (!is_valid_utf8(text)) {
      return fail("token buffer: identifier is not valid UTF-8", span);
    }
    Token token(TokenKind::Ident, text, span);
    token.raw = raw == 1;
    return push(tarnvec::move(token));
  }

  bool punct() {
    SpanId span;
    std::uint8_t c;
    std::uint8_t spacing;
    if (!read_span(span)) return false;
    if (!reader_.u8(c) || !reader_.u8(spacing)) {
      return fail("token buffer: truncated punctuation");
    }
    if (!is_punct_char(static_cast<char>(c))) {
      return fail("token buffer: byte " + decimal(c) +
                  " is not a punctuation character");
    }
    if (spacing > 1) return fail("token buffer: bad spacing on punctuation");
    return push(make_punct(static_cast<char>(c),
                           spacing == 1 ? Spacing::Joint : Spacing::Alone,
                           span));
  }

  bool literal() {
    SpanId span;
    Str text;
    if (!read_span(span)) return false;
    if (!reader_.text(text)) return fail("token buffer: truncated literal");
    if (text.empty()) return fail("token buffer: empty literal", span);
    if (!is_valid_utf8(text)) {
      return fail("token buffer: literal is not valid UTF-8", span);
    }
    return push(make_literal(text, span));
  }

  bool open() {
    SpanId span;
    std::uint8_t delimiter;
    if (!read_span(span)) return false;
    if (!reader_.u8(delimiter)) return fail("token buffer: truncated group");
    // Must come before the cast to `Delimiter` below.
    if (delimiter > 3) return fail("token buffer: bad group delimiter");
    // The stack holds the groups already open, so the 2048th level is accepted and the 2049th
    // refused.
    if (stack_.size() >= static_cast<std::size_t>(kMaxWireNesting)) {
      // Point at the group that goes too deep: that is what the user wrote.
      return fail(kTooDeepGroupsMessage, span);
    }
    stack_.push_back(
        {tarnvec::move(current_), span, static_cast<Delimiter>(delimiter)});
    current_ = TokenStream();
    // Set although no token is pushed yet, so a fault before the group's first token points at the
    // group.
    last_good_ = span;
    return true;
  }

  bool text() {
    Str source;
    if (!reader_.text(source)) return fail("token buffer: truncated text");
    // Lexed into a stream of its own, so `current_` gains tokens only once the whole text has
    // lexed.
    TokenStream tokens;
    LexError error;
    if (!lex_with_span(source, kCallSite, tokens, error)) {
      return fail("token buffer: text does not lex: " + error.message);
    }
    append(current_, tarnvec::move(tokens));
    return true;
  }

  bool close() {
    if (stack_.empty())
      return fail("token buffer: group closed but never opened");
    // A reference into the stack, so its fields must be taken before `pop_back`. For `a (b)`,
    // `current_` holds `b` and `enclosing` holds `a` here; afterwards `current_` is `a` and the
    // group.
    OpenFrame& frame = stack_.back();
    Token group =
        make_group(frame.delimiter, tarnvec::move(current_), frame.span);
    current_ = tarnvec::move(frame.enclosing);
    stack_.pop_back();
    return push(tarnvec::move(group));
  }

  // By reference and straight to emplace_back: each move of a token is a
  // few calls in an unoptimised build, and this runs per token.
  bool push(Token&& token) {
    // Read before the token is moved from.
    last_good_ = token.span;
    current_.emplace_back(tarnvec::move(token));
    return true;
  }

  Reader reader_;
  std::uint32_t span_count_;
  WireError& error_;
  bool accept_text_;
  SpanId last_good_ = kCallSite;
  TokenStream current_;
  Array<OpenFrame> stack_;
};

}  // namespace

bool decode_tokens(const std::uint8_t* data, std::size_t len,
                   std::uint32_t span_count, TokenStream& out, WireError& error,
                   bool accept_text) {
  Decoder decoder(data, len, span_count, error, accept_text);
  return decoder.run(out);
}

void encode_tokens(const TokenStream& tokens, Array<std::uint8_t>& bytes) {
  ByteWriter out;
  // Counts top-level tokens only, as a first estimate: `(a)` reserves 16 bytes but takes 18, being
  // 6 for Open, 11 for the identifier and 1 for Close.
  out.reserve(tokens.size() * 16);
  // Iterative, so arbitrarily deep trees cannot exhaust the stack here.
  struct Position {
    const TokenStream* stream;
    std::size_t index;
  };
  Array<Position> stack;
  stack.push_back({&tokens, 0});
  while (!stack.empty()) {
    Position& top = stack.back();
    if (top.index == top.stream->size()) {
      stack.pop_back();
      // The outermost stream is not a group, so emptying the stack writes no Close.
      if (!stack.empty()) out.u8(kClose);
      continue;
    }
    // The index advances before a child stream is pushed, so the parent later resumes at the next
    // sibling. An empty group is pushed too, and gets its Close on the next turn.
    const Token& token = (*top.stream)[top.index++];
    write_record(out, token);
    if (token.is_group()) {
      stack.push_back({&token.children, 0});  // `top` is not used after this
    }
  }
  if (out.size() == 0) return;  // memcpy must not get a null source
  // Bytes already in the caller's array are kept; the records go after them.
  const std::size_t at = bytes.size();
  bytes.resize(at + out.size());
  std::memcpy(bytes.data() + at, out.data(), out.size());
}

}  // namespace tarnvec
