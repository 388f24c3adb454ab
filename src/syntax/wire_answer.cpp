// The engine's answer on the wire: call-site runs as Text records.
//
// Most of an expansion is template text with the call-site span, and the
// compiler builds tokens from source far faster than it takes them one call
// at a time. A token joins a run only if lexing the run's source gives back
// exactly that token: same kind, text and spacing, with nothing glued to
// its neighbours and no comment or shebang formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "syntax/byte_writer.h"
#include "syntax/error.h"
#include "syntax/wire.h"
#include "syntax/wire_tags.h"

namespace tarnvec {
namespace {

// Output trees are at most the input's depth plus the templates' own.
constexpr int kMaxAnswerDepth = 4 * kMaxWireNesting;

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

// Whether `token` and everything inside it can be written as source text,
// leaving aside how a punct joins the token after it.
bool subtree_fits(const Token& token, int depth) {
  if (token.span != kCallSite) return false;
  switch (token.kind) {
    case TokenKind::Ident:
      return token.text != "$crate";  // source text would split it
    case TokenKind::Literal:
      // `-1` is one literal token but two in source.
      return !token.text.empty() && token.text[0] != '-';
    case TokenKind::Punct:
      return token.text.size() == 1;
    case TokenKind::Group: {
      if (token.delimiter == Delimiter::None) return false;  // no source form
      if (depth >= kMaxAnswerDepth) return false;
      const Token* child = token.children.begin();
      const Token* end = token.children.end();
      for (; child != end; ++child) {
        if (!subtree_fits(*child, depth + 1)) return false;
        const Token* next = child + 1 != end ? child + 1 : nullptr;
        // Every token must fit here, so `next` is taken to; if it does
        // not, the loop fails on it anyway.
        if (child->kind == TokenKind::Punct &&
            !punct_fits_before(*child, next, true)) {
          return false;
        }
      }
      return true;
    }
  }
  return false;
}

// Fills fits[i] for each token of `tokens`, from the right: a joint punct
// fits only when the punct it joins does.
void mark_fitting(const TokenStream& tokens, std::uint8_t* fits, int depth) {
  const std::size_t n = tokens.size();
  const Token* t = tokens.begin();
  for (std::size_t i = n; i-- > 0;) {
    bool fit = subtree_fits(t[i], depth);
    if (fit && t[i].kind == TokenKind::Punct) {
      const bool has_next = i + 1 < n;
      fit = punct_fits_before(t[i], has_next ? &t[i + 1] : nullptr,
                              has_next && fits[i + 1] != 0);
    }
    fits[i] = fit ? 1 : 0;
  }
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

// Whether a run is cheaper for the compiler to build from source than
// token by token. Measured through its proc-macro bridge: source costs about
// 1 us a call plus 80 ns a token; single tokens about 140 ns each, and a
// literal, which the binding has to parse from its text, about 0.7 us more.
// So short runs without literals go out as records.
struct RunCost {
  std::size_t tokens = 0;
  std::size_t literals = 0;
};

void add_cost(const Token& token, RunCost& cost) {
  ++cost.tokens;
  if (token.kind == TokenKind::Literal) ++cost.literals;
  for (const Token& child : token.children) add_cost(child, cost);
}

bool worth_text(const RunCost& cost) {
  return 6 * cost.tokens + 70 * cost.literals > 100;
}

void write_records(ByteWriter& out, const Token& token) {
  write_record(out, token);
  if (token.is_group()) {
    for (const Token& child : token.children) write_records(out, child);
    out.u8(kClose);
  }
}

void write_stream(ByteWriter& out, const TokenStream& tokens, int depth) {
  if (depth > kMaxAnswerDepth) internal_error("answer nested too deeply");
  const std::size_t n = tokens.size();
  // Most streams are short: their flags live on the stack.
  std::uint8_t local[128];
  std::uint8_t* fits = local;
  if (n > sizeof local) {
    fits = static_cast<std::uint8_t*>(std::malloc(n));
    if (fits == nullptr) throw std::bad_alloc();
  }
  struct FreeLater {
    std::uint8_t* heap;
    ~FreeLater() { std::free(heap); }
  } free_later{fits != local ? fits : nullptr};
  mark_fitting(tokens, fits, depth);
  std::size_t i = 0;
  while (i < n) {
    if (fits[i]) {
      std::size_t end = i;
      RunCost cost;
      while (end < n && fits[end]) add_cost(tokens[end++], cost);
      if (!worth_text(cost)) {
        while (i < end) write_records(out, tokens[i++]);
        continue;
      }
      out.u8(kText);
      const std::size_t length_at = out.size();
      out.u32(0);
      const std::size_t start = out.size();
      // A leading space keeps `#!` from reading as a shebang line.
      if (tokens[i].punct() == '#') out.u8(' ');
      while (i < end) write_source(out, tokens[i++]);
      const std::size_t length = out.size() - start;
      if (length > 0xFFFFFFFFu) internal_error("answer text too long");
      out.patch_u32(length_at, static_cast<std::uint32_t>(length));
      continue;
    }
    const Token& token = tokens[i++];
    write_record(out, token);
    if (token.is_group()) {
      write_stream(out, token.children, depth + 1);
      out.u8(kClose);
    }
  }
}

}  // namespace

std::uint8_t* encode_answer(const TokenStream& tokens, std::size_t& len) {
  ByteWriter out;
  out.reserve(tokens.size() * 16);
  write_stream(out, tokens, 0);
  len = out.size();
  return out.release();
}

}  // namespace tarnvec
