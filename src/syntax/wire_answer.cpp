// The engine's answer on the wire: call-site runs as Text records.
//
// Most of an expansion is template text with the call-site span, and the
// compiler builds tokens from source faster than it takes them one call at
// a time once a run is long enough. A token joins a run only if lexing the
// run's source gives back exactly that token: same kind, text and spacing,
// with nothing glued to its neighbours and no comment or shebang formed.
//
// One pass analyses the tree (what fits in source text, and what each
// fitting token costs), a second writes it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "syntax/byte_writer.h"
#include "syntax/error.h"
#include "syntax/raw_buffer.h"
#include "syntax/wire.h"
#include "syntax/wire_tags.h"

namespace tarnvec {
namespace {

// Output trees are at most the input's depth plus the templates' own.
constexpr int kMaxAnswerDepth = 4 * kMaxWireNesting;

// What the analysis knows of one token. The tokens of a stream get
// consecutive entries; a group's children start at `children`.
struct TokenInfo {
  std::uint32_t children = 0;
  // For a token that fits: it and everything inside it.
  std::uint32_t tokens = 0;
  std::uint32_t literals = 0;
  bool fits = false;
};

// The entries of a whole answer, on malloc: std::vector's members are
// calls in an unoptimised build, and this is written once per token.
class TokenInfos {
 public:
  TokenInfos() = default;
  TokenInfos(const TokenInfos&) = delete;
  TokenInfos& operator=(const TokenInfos&) = delete;
  ~TokenInfos() { std::free(data_); }

  // Appends `count` entries and returns the index of the first.
  std::size_t add(std::size_t count) {
    const std::size_t first = size_;
    if (capacity_ - size_ < count) {
      data_ = static_cast<TokenInfo*>(grow_raw_buffer(
          data_, capacity_, size_ + count, sizeof(TokenInfo), 256));
    }
    size_ += count;
    return first;
  }
  // Valid until the next `add`.
  TokenInfo* at(std::size_t index) { return data_ + index; }
  std::size_t size() const { return size_; }

 private:
  TokenInfo* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Whether a punct reads back with its spacing when `next` (null at the end
// of its stream) follows it in the same text.
bool punct_fits_before(const Token& punct, const Token* next, bool next_fits) {
  const char c = punct.text[0];
  if (c == '\'') {
    // Only a lifetime: `'` joint with a plain identifier after it.
    return punct.spacing == Spacing::Joint && next != nullptr && next_fits &&
           next->is_ident() && !next->raw;
  }
  if (punct.spacing == Spacing::Alone) return true;
  // Joint: glued to the next punct in the text, and `//` or `/*` would
  // start a comment.
  return next != nullptr && next_fits && next->kind == TokenKind::Punct &&
         !(c == '/' && (next->punct() == '/' || next->punct() == '*'));
}

// Whether a token that is not a group can be written as source text,
// leaving aside how a punct joins the token after it.
bool leaf_fits(const Token& token) {
  if (token.span != kCallSite) return false;
  switch (token.kind) {
    case TokenKind::Ident:
      // `$crate` would split in source text; no other identifier has `$`.
      return token.text[0] != '$';
    case TokenKind::Literal:
      // `-1` is one literal token but two in source.
      return !token.text.empty() && token.text[0] != '-';
    case TokenKind::Punct:
      return token.text.size() == 1;
    case TokenKind::Group:
      break;
  }
  return false;
}

// Fills the entries of `tokens`, which start at `first`, and those of
// everything inside. Returns whether every token of the stream fits.
bool analyse(const TokenStream& tokens, std::size_t first, int depth,
             TokenInfos& infos) {
  if (depth > kMaxAnswerDepth) internal_error("answer nested too deeply");
  const std::size_t n = tokens.size();
  const Token* t = tokens.begin();
  for (std::size_t i = 0; i < n; ++i) {
    TokenInfo info;
    info.tokens = 1;
    if (t[i].kind == TokenKind::Group) {
      const std::size_t count = t[i].children.size();
      info.children = static_cast<std::uint32_t>(infos.add(count));
      const bool inner =
          analyse(t[i].children, info.children, depth + 1, infos);
      info.fits = inner && t[i].span == kCallSite &&
                  t[i].delimiter != Delimiter::None;  // None has no source
      if (info.fits) {
        const TokenInfo* child = infos.at(info.children);
        for (std::size_t k = 0; k < count; ++k) {
          info.tokens += child[k].tokens;
          info.literals += child[k].literals;
        }
      }
    } else {
      info.fits = leaf_fits(t[i]);
      if (t[i].kind == TokenKind::Literal) info.literals = 1;
    }
    *infos.at(first + i) = info;
  }
  // From the right: a joint punct fits only when the punct it joins does.
  bool all = true;
  TokenInfo* info = infos.at(first);
  for (std::size_t i = n; i-- > 0;) {
    if (info[i].fits && t[i].kind == TokenKind::Punct) {
      const bool has_next = i + 1 < n;
      info[i].fits = punct_fits_before(t[i], has_next ? &t[i + 1] : nullptr,
                                       has_next && info[i + 1].fits);
    }
    all = all && info[i].fits;
  }
  return all;
}

void write_source(ByteWriter& out, const Token& token) {
  switch (token.kind) {
    case TokenKind::Ident:
      if (token.raw) out.bytes("r#");
      out.bytes(token.text);
      out.u8(' ');
      break;
    case TokenKind::Literal:
      out.bytes(token.text);
      out.u8(' ');
      break;
    case TokenKind::Punct:
      out.u8(static_cast<std::uint8_t>(token.text[0]));
      if (token.spacing == Spacing::Alone) out.u8(' ');
      break;
    case TokenKind::Group: {
      static constexpr char kOpen[] = "({[";
      static constexpr char kClose[] = ")}]";
      const int d = static_cast<int>(token.delimiter);
      out.u8(static_cast<std::uint8_t>(kOpen[d]));
      for (const Token& child : token.children) write_source(out, child);
      out.u8(static_cast<std::uint8_t>(kClose[d]));
      out.u8(' ');
      break;
    }
  }
}

void write_records(ByteWriter& out, const Token& token) {
  write_record(out, token);
  if (token.is_group()) {
    for (const Token& child : token.children) write_records(out, child);
    out.u8(kClose);
  }
}

// Whether a run is cheaper for the compiler to build from source than
// token by token. Measured through its proc-macro bridge with the binding
// unoptimised: every call costs about 0.35 us, and then source about 45 ns a
// token, records about 100 ns a token with the binding's own work, and a
// literal that the binding has to lex from its text about 0.4 us more. A Text
// record amid records also splits their call in two. Counting instructions
// of whole expansions, runs from 6 tokens on came out cheapest as text.
bool worth_text(std::size_t tokens, std::size_t literals) {
  return 6 * tokens + 70 * literals > 30;
}

void write_stream(ByteWriter& out, const TokenStream& tokens, std::size_t first,
                  TokenInfos& infos) {
  const std::size_t n = tokens.size();
  const Token* t = tokens.begin();
  const TokenInfo* info = infos.at(first);
  std::size_t i = 0;
  while (i < n) {
    if (info[i].fits) {
      std::size_t end = i;
      std::size_t run_tokens = 0;
      std::size_t run_literals = 0;
      for (; end < n && info[end].fits; ++end) {
        run_tokens += info[end].tokens;
        run_literals += info[end].literals;
      }
      if (!worth_text(run_tokens, run_literals)) {
        for (; i < end; ++i) write_records(out, t[i]);
        continue;
      }
      out.u8(kText);
      const std::size_t length_at = out.size();
      out.u32(0);
      const std::size_t start = out.size();
      // A leading space keeps `#!` from reading as a shebang line.
      if (t[i].punct() == '#') out.u8(' ');
      for (; i < end; ++i) write_source(out, t[i]);
      const std::size_t length = out.size() - start;
      if (length > 0xFFFFFFFFu) internal_error("answer text too long");
      out.patch_u32(length_at, static_cast<std::uint32_t>(length));
      continue;
    }
    write_record(out, t[i]);
    if (t[i].is_group()) {
      write_stream(out, t[i].children, info[i].children, infos);
      out.u8(kClose);
    }
    ++i;
  }
}

}  // namespace

std::uint8_t* encode_answer(const TokenStream& tokens, std::size_t& len) {
  TokenInfos infos;
  analyse(tokens, infos.add(tokens.size()), 0, infos);
  ByteWriter out;
  out.reserve(infos.size() * 8 + 64);
  write_stream(out, tokens, 0, infos);
  len = out.size();
  return out.release();
}

}  // namespace tarnvec
