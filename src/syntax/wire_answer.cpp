// The engine's answer on the wire: call-site runs as Text records.
//
// Most of an expansion is template text with the call-site span, and the
// compiler builds tokens from source faster than it takes them one call at
// a time once a run is long enough. A token joins a run only if lexing the
// run's source gives back exactly that token: same kind, text and spacing,
// with nothing glued to its neighbours and no comment or shebang formed.
//
// One pass analyses the tree (what fits in source text, and what each
// fitting token weighs and takes in bytes), a second writes it: each run
// into room claimed once for its known length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "syntax/byte_writer.h"
#include "syntax/error.h"
#include "syntax/raw_buffer.h"
#include "syntax/wire.h"
#include "syntax/wire_tags.h"

namespace tarnvec {
namespace {

// Output trees are at most the input's depth plus the templates' own.
constexpr int kMaxAnswerDepth = 4 * kMaxWireNesting;

// Whether a run is cheaper for the compiler to build from source than
// token by token. Measured through its proc-macro bridge with the binding
// unoptimised: every call costs about 0.35 us, and then source about 45 ns a
// token, records about 100 ns a token with the binding's own work, and a
// literal that the binding has to lex from its text about 0.4 us more. A Text
// record amid records also splits their call in two. Counting instructions
// of whole expansions, runs from 6 tokens on came out cheapest as text.
// The weighing is a sum, so the analysis adds it up per token.
constexpr std::size_t kTokenWeight = 6;
constexpr std::size_t kLiteralWeight = 70;  // on top of its token's
bool worth_text(std::size_t weight) { return weight > 30; }

// What the analysis knows of one token. The tokens of a stream get
// consecutive entries; a group's children start at `children`.
struct TokenInfo {
  std::uint32_t children;
  bool fits;
  // For a token that fits, of it and everything inside it: the weight that
  // worth_text judges, and the bytes of the source text.
  std::size_t weight;
  std::size_t source_bytes;
};

// The entries of a whole answer, on malloc, filled by one pass over the
// tree. The pass runs per token, and in an unoptimised build every call
// stays a call: as a member it reaches the entries without an accessor.
class Analysis {
 public:
  explicit Analysis(const TokenStream& tokens) {
    analyse(tokens, add(tokens.size()), 0);
  }
  Analysis(const Analysis&) = delete;
  Analysis& operator=(const Analysis&) = delete;
  ~Analysis() { std::free(entries_); }

  // The entry of the token at `index`.
  const TokenInfo* at(std::size_t index) const { return entries_ + index; }
  std::size_t size() const { return size_; }

 private:
  // Appends `count` entries and returns the index of the first.
  std::size_t add(std::size_t count) {
    const std::size_t first = size_;
    if (capacity_ - size_ < count) {
      entries_ = static_cast<TokenInfo*>(grow_raw_buffer(
          entries_, capacity_, size_ + count, sizeof(TokenInfo), 256));
    }
    size_ += count;
    return first;
  }

  bool analyse(const TokenStream& tokens, std::size_t first, int depth);

  TokenInfo* entries_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Whether a joint punct `c` reads back as written with `next` (null at the
// end of its stream) after it in the same text.
bool joint_punct_fits(char c, const Token* next, bool next_fits) {
  if (next == nullptr || !next_fits) return false;
  // `'` only as a lifetime: joint with a plain identifier after it.
  if (c == '\'') return next->kind == TokenKind::Ident && !next->raw;
  // Glued to the next punct, and `//` or `/*` would start a comment.
  return next->kind == TokenKind::Punct &&
         !(c == '/' && (next->text[0] == '/' || next->text[0] == '*'));
}

// Fills the entries of `tokens`, which start at `first`, and those of
// everything inside. Returns whether every token of the stream fits.
//
// From the right, so that a joint punct finds the token it joins already
// decided. Each token's fields are read once, straight into its entry.
bool Analysis::analyse(const TokenStream& tokens, std::size_t first,
                       int depth) {
  if (depth > kMaxAnswerDepth) internal_error("answer nested too deeply");
  const std::size_t n = tokens.size();
  const Token* t = tokens.begin();
  bool all = true;
  for (std::size_t i = n; i-- > 0;) {
    const Token& token = t[i];
    bool fits;
    if (token.kind == TokenKind::Group) {
      const std::size_t count = token.children.size();
      const std::size_t children = add(count);
      const bool inner = analyse(token.children, children, depth + 1);
      // Taken after the children: adding entries may move them all.
      TokenInfo& info = entries_[first + i];
      info.children = static_cast<std::uint32_t>(children);
      info.weight = kTokenWeight;
      info.source_bytes = 3;  // the delimiters and a space
      fits = inner && token.span == kCallSite &&
             token.delimiter != Delimiter::None;  // None has no source
      if (fits) {
        const TokenInfo* child = entries_ + children;
        for (std::size_t k = 0; k < count; ++k) {
          info.weight += child[k].weight;
          info.source_bytes += child[k].source_bytes;
        }
      }
      info.fits = fits;
    } else {
      TokenInfo& info = entries_[first + i];
      const char* text = token.text.data();
      const std::size_t size = token.text.size();
      info.children = 0;
      info.weight = kTokenWeight;
      info.source_bytes = size + 1;  // the text and a space
      fits = token.span == kCallSite;
      switch (token.kind) {
        case TokenKind::Ident:
          // `$crate` would split in source text; no other identifier has
          // `$`.
          fits = fits && text[0] != '$';
          if (token.raw) info.source_bytes += 2;  // `r#`
          break;
        case TokenKind::Literal:
          // `-1` is one literal token but two in source.
          fits = fits && size != 0 && text[0] != '-';
          info.weight += kLiteralWeight;
          break;
        default:  // Punct
          if (token.spacing == Spacing::Alone) {
            // `'` only ever reads back as the start of a lifetime.
            fits = fits && size == 1 && text[0] != '\'';
            info.source_bytes = 2;
          } else {
            const bool has_next = i + 1 < n;
            fits = fits && size == 1 &&
                   joint_punct_fits(text[0], has_next ? &t[i + 1] : nullptr,
                                    has_next && entries_[first + i + 1].fits);
            info.source_bytes = 1;
          }
          break;
      }
      info.fits = fits;
    }
    if (!fits) all = false;
  }
  return all;
}

// Writes the source of a fitting token at `p`, which has room for its
// `source_bytes`, and returns the end. No bounds checks here: the run's
// room is claimed once.
std::uint8_t* write_source(std::uint8_t* p, const Token& token) {
  switch (token.kind) {
    case TokenKind::Ident:
      if (token.raw) {
        *p++ = 'r';
        *p++ = '#';
      }
      [[fallthrough]];
    case TokenKind::Literal: {
      const std::size_t size = token.text.size();
      std::memcpy(p, token.text.data(), size);
      p += size;
      *p++ = ' ';
      break;
    }
    case TokenKind::Punct:
      *p++ = static_cast<std::uint8_t>(token.text[0]);
      if (token.spacing == Spacing::Alone) *p++ = ' ';
      break;
    case TokenKind::Group: {
      static constexpr char kOpen[] = "({[";
      static constexpr char kClose[] = ")}]";
      const int d = static_cast<int>(token.delimiter);
      *p++ = static_cast<std::uint8_t>(kOpen[d]);
      const std::size_t n = token.children.size();
      const Token* child = token.children.begin();
      for (std::size_t k = 0; k < n; ++k) p = write_source(p, child[k]);
      *p++ = static_cast<std::uint8_t>(kClose[d]);
      *p++ = ' ';
      break;
    }
  }
  return p;
}

void write_records(ByteWriter& out, const Token& token) {
  write_record(out, token);
  if (token.kind == TokenKind::Group) {
    for (const Token& child : token.children) write_records(out, child);
    out.u8(kClose);
  }
}

// Writes `tokens`, whose entries start at `first` among `entries`.
void write_stream(ByteWriter& out, const TokenStream& tokens,
                  const TokenInfo* entries, std::size_t first) {
  const std::size_t n = tokens.size();
  const Token* t = tokens.begin();
  const TokenInfo* info = entries + first;
  std::size_t i = 0;
  while (i < n) {
    if (info[i].fits) {
      // Through a pointer: unoptimised, each `info[end]` would be an index
      // computation of its own.
      const TokenInfo* run = info + i;
      const TokenInfo* const stop = info + n;
      std::size_t weight = 0;
      std::size_t length = 0;
      for (; run != stop && run->fits; ++run) {
        weight += run->weight;
        length += run->source_bytes;
      }
      const std::size_t end = static_cast<std::size_t>(run - info);
      if (!worth_text(weight)) {
        for (; i < end; ++i) write_records(out, t[i]);
        continue;
      }
      // A leading space keeps `#!` from reading as a shebang line.
      const bool leading_space = t[i].punct() == '#';
      if (leading_space) ++length;
      if (length > 0xFFFFFFFFu) internal_error("answer text too long");
      std::uint8_t* p = out.claim(5 + length);
      std::uint8_t* const text_end = p + 5 + length;
      *p++ = kText;
      p = put_u32(p, static_cast<std::uint32_t>(length));
      if (leading_space) *p++ = ' ';
      for (; i < end; ++i) p = write_source(p, t[i]);
      if (p != text_end) internal_error("answer text of the wrong length");
      continue;
    }
    write_record(out, t[i]);
    if (t[i].kind == TokenKind::Group) {
      write_stream(out, t[i].children, entries, info[i].children);
      out.u8(kClose);
    }
    ++i;
  }
}

}  // namespace

std::uint8_t* encode_answer(const TokenStream& tokens, std::size_t& len) {
  const Analysis analysis(tokens);
  ByteWriter out;
  out.reserve(analysis.size() * 8 + 64);
  write_stream(out, tokens, analysis.at(0), 0);
  len = out.size();
  return out.release();
}

}  // namespace tarnvec
