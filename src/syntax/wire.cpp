#include "syntax/wire.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "syntax/error.h"
#include "syntax/unicode.h"

namespace tarnvec {
namespace {

enum Tag : std::uint8_t {
  kIdent = 0,
  kPunct = 1,
  kLiteral = 2,
  kOpen = 3,
  kClose = 4,
};


class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t len) : data_(data), len_(len) {}

  bool done() const { return pos_ >= len_; }

  bool u8(std::uint8_t& value) {
    if (len_ - pos_ < 1) return false;
    value = data_[pos_++];
    return true;
  }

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
  bool text(std::string_view& value) {
    std::uint32_t size;
    if (!u32(size)) return false;
    if (len_ - pos_ < size) return false;
    value = std::string_view(reinterpret_cast<const char*>(data_ + pos_), size);
    pos_ += size;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t len_;
  std::size_t pos_ = 0;
};

struct OpenFrame {
  TokenStream enclosing;
  SpanId span;
  Delimiter delimiter;
};

class Decoder {
 public:
  Decoder(const std::uint8_t* data, std::size_t len, std::uint32_t span_count,
          WireError& error)
      : reader_(data, len), span_count_(span_count), error_(error) {}

  bool run(TokenStream& out) {
    while (!reader_.done()) {
      std::uint8_t tag;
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
        default:
          ok = fail("token buffer: unknown record tag " + std::to_string(tag));
      }
      if (!ok) return false;
    }
    if (!stack_.empty()) return fail("token buffer: group is never closed");
    out = std::move(current_);
    return true;
  }

 private:
  bool fail(std::string message, SpanId span) {
    error_.message = std::move(message);
    error_.span = span;
    return false;
  }
  bool fail(std::string message) {
    return fail(std::move(message), last_good_);
  }

  bool read_span(SpanId& span) {
    if (!reader_.u32(span)) return fail("token buffer: truncated record");
    if (span >= span_count_) {
      return fail("token buffer: span id " + std::to_string(span) +
                  " is out of range");
    }
    return true;
  }

  bool ident() {
    Token token;
    token.kind = TokenKind::Ident;
    std::uint8_t raw;
    std::string_view text;
    if (!read_span(token.span)) return false;
    if (!reader_.u8(raw) || !reader_.text(text)) {
      return fail("token buffer: truncated identifier");
    }
    if (raw > 1) return fail("token buffer: bad raw flag on identifier");
    if (!is_valid_utf8(text)) {
      return fail("token buffer: identifier is not valid UTF-8");
    }
    if (!is_valid_ident(text, raw == 1)) {
      return fail("token buffer: `" + std::string(text) +
                  "` is not a valid identifier");
    }
    token.raw = raw == 1;
    token.text = text;
    return push(std::move(token));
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
      return fail("token buffer: byte " + std::to_string(c) +
                  " is not a punctuation character");
    }
    if (spacing > 1) return fail("token buffer: bad spacing on punctuation");
    return push(make_punct(static_cast<char>(c),
                           spacing == 1 ? Spacing::Joint : Spacing::Alone,
                           span));
  }

  bool literal() {
    SpanId span;
    std::string_view text;
    if (!read_span(span)) return false;
    if (!reader_.text(text)) return fail("token buffer: truncated literal");
    if (text.empty()) return fail("token buffer: empty literal");
    if (!is_valid_utf8(text)) {
      return fail("token buffer: literal is not valid UTF-8");
    }
    return push(make_literal(std::string(text), span));
  }

  bool open() {
    SpanId span;
    std::uint8_t delimiter;
    if (!read_span(span)) return false;
    if (!reader_.u8(delimiter)) return fail("token buffer: truncated group");
    if (delimiter > 3) return fail("token buffer: bad group delimiter");
    if (stack_.size() >= static_cast<std::size_t>(kMaxWireNesting)) {
      // Point at the group that goes too deep: that is what the user wrote.
      return fail("groups are nested too deeply", span);
    }
    stack_.push_back(
        {std::move(current_), span, static_cast<Delimiter>(delimiter)});
    current_ = TokenStream();
    last_good_ = span;
    return true;
  }

  bool close() {
    if (stack_.empty())
      return fail("token buffer: group closed but never opened");
    OpenFrame& frame = stack_.back();
    Token group = make_group(frame.delimiter, std::move(current_), frame.span);
    current_ = std::move(frame.enclosing);
    stack_.pop_back();
    return push(std::move(group));
  }

  bool push(Token token) {
    last_good_ = token.span;
    current_.push_back(std::move(token));
    return true;
  }

  Reader reader_;
  std::uint32_t span_count_;
  WireError& error_;
  SpanId last_good_ = kCallSite;
  TokenStream current_;
  std::vector<OpenFrame> stack_;
};

// The writers append to a std::string: its members are compiled into the
// C++ library, so they stay fast when the engine itself is built without
// optimisation, as it is inside a debug build of the user's crate. The bytes
// are copied into the caller's buffer once at the end.
void put_u8(std::string& out, std::uint8_t value) {
  out.push_back(static_cast<char>(value));
}

void put_u32(std::string& out, std::uint32_t value) {
  const char bytes[4] = {
      static_cast<char>(value), static_cast<char>(value >> 8),
      static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
  out.append(bytes, 4);
}

void put_text(std::string& out, const std::string& text) {
  if (text.size() > 0xFFFFFFFFu)
    internal_error("token text too long to encode");
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

}  // namespace

bool decode_tokens(const std::uint8_t* data, std::size_t len,
                   std::uint32_t span_count, TokenStream& out,
                   WireError& error) {
  Decoder decoder(data, len, span_count, error);
  return decoder.run(out);
}

void encode_tokens(const TokenStream& tokens,
                   std::vector<std::uint8_t>& bytes) {
  // Iterative, so arbitrarily deep trees built by the engine cannot
  // exhaust the stack here.
  std::string out;
  out.reserve(tokens.size() * 16);
  struct Position {
    const TokenStream* stream;
    std::size_t index;
  };
  std::vector<Position> stack;
  stack.push_back({&tokens, 0});
  while (!stack.empty()) {
    Position& top = stack.back();
    if (top.index == top.stream->size()) {
      stack.pop_back();
      if (!stack.empty()) put_u8(out, kClose);
      continue;
    }
    const Token& token = (*top.stream)[top.index++];
    switch (token.kind) {
      case TokenKind::Ident:
        put_u8(out, kIdent);
        put_u32(out, token.span);
        put_u8(out, token.raw ? 1 : 0);
        put_text(out, token.text);
        break;
      case TokenKind::Punct:
        if (token.text.size() != 1)
          internal_error("punct token without one character");
        put_u8(out, kPunct);
        put_u32(out, token.span);
        put_u8(out, static_cast<std::uint8_t>(token.text[0]));
        put_u8(out, token.spacing == Spacing::Joint ? 1 : 0);
        break;
      case TokenKind::Literal:
        put_u8(out, kLiteral);
        put_u32(out, token.span);
        put_text(out, token.text);
        break;
      case TokenKind::Group:
        put_u8(out, kOpen);
        put_u32(out, token.span);
        put_u8(out, static_cast<std::uint8_t>(token.delimiter));
        stack.push_back({&token.children, 0});  // `top` is not used after this
        break;
    }
  }
  if (out.empty()) return;  // memcpy must not get the null data() of empties
  const std::size_t at = bytes.size();
  bytes.resize(at + out.size());
  std::memcpy(bytes.data() + at, out.data(), out.size());
}

}  // namespace tarnvec
