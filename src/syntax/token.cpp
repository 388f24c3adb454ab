#include "syntax/token.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "syntax/error.h"
#include "syntax/moves.h"
#include "syntax/unicode.h"

namespace tarnvec {
namespace {

// The strict and reserved keywords, grouped by length: entry n holds those
// of n bytes end to end, so that a word is compared only with its equals in
// length.
constexpr const char* kKeywordsByLength[] = {
    "",
    "",
    "asfnifindo",
    "forletmodmutpubrefusedynboxtry",
    "elseenumimplloopmoveselfSelftruetypepriv",
    "breakconstcratefalsematchsupertraitwherewhileasyncawaitfinalmacroyield",
    "externreturnstaticstructunsafebecometypeof",
    "unsizedvirtual",
    "continueabstractoverride",
};

void append_hex(String& out, std::uint32_t value) {
  constexpr char kDigits[] = "0123456789abcdef";
  char buffer[8];
  int count = 0;
  do {
    buffer[count++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (count > 0) out += buffer[--count];
}

}  // namespace

void TokenText::assign(Str text) {
  if (text.size() > UINT32_MAX) {
    internal_error("a token text longer than 4 GiB");
  }
  const auto size = static_cast<std::uint32_t>(text.size());
  if (size <= kInline) {
    if (size != 0) std::memcpy(rep_.chars, text.data(), size);
  } else {
    void* memory = ::operator new(sizeof(Block) + size);
    Block* block = new (memory) Block{1};
    std::memcpy(block->chars(), text.data(), size);
    rep_.block = block;
  }
  rep_.size = size;
}

void TokenText::free_block() { ::operator delete(rep_.block); }

TokenStream::TokenStream(std::initializer_list<Token> tokens)
    : TokenStream(tokens.begin(), tokens.end()) {}

TokenStream::TokenStream(const Token* first, const Token* last) {
  const std::size_t count = static_cast<std::size_t>(last - first);
  reserve(count);
  if (block_ == nullptr) return;
  copy_tokens(block_->tokens(), first, count);
  block_->size = static_cast<std::uint32_t>(count);
}

TokenStream& TokenStream::operator=(const TokenStream& other) {
  if (block_ != other.block_) {
    if (other.block_ != nullptr) ++other.block_->refs;
    release();
    block_ = other.block_;
  }
  return *this;
}

TokenStream& TokenStream::operator=(TokenStream&& other) noexcept {
  if (this != &other) {
    release();
    block_ = other.block_;
    other.block_ = nullptr;
  }
  return *this;
}

// Moves the tokens into fresh storage of `capacity` (at least the size),
// copying them if the old storage is shared and moving them otherwise.
void TokenStream::unshare(std::size_t capacity) {
  const std::size_t count = block_ != nullptr ? block_->size : 0;
  if (capacity < count) capacity = count;
  if (capacity > UINT32_MAX) {
    internal_error("a token stream longer than 4 G tokens");
  }
  void* memory = ::operator new(sizeof(Block) + capacity * sizeof(Token));
  Block* fresh = new (memory) Block{1, static_cast<std::uint32_t>(count),
                                    static_cast<std::uint32_t>(capacity), 0};
  if (block_ != nullptr) {
    if (block_->refs == 1) {
      relocate_tokens(fresh->tokens(), block_->tokens(), count);
      ::operator delete(block_);
    } else {
      copy_tokens(fresh->tokens(), block_->tokens(), count);
      --block_->refs;
    }
  }
  block_ = fresh;
}

void TokenStream::grow_for(std::size_t extra) {
  if (block_ == nullptr) {
    unshare(extra < 8 ? 8 : extra);
    return;
  }
  const std::size_t needed = block_->size + extra;
  const std::size_t capacity = block_->capacity;
  if (block_->refs == 1 && needed <= capacity) return;
  std::size_t wanted = capacity * 2;
  if (wanted < needed) wanted = needed;
  if (wanted < 8) wanted = 8;
  unshare(block_->refs != 1 && needed <= capacity ? capacity : wanted);
}

void TokenStream::reserve(std::size_t capacity) {
  if (capacity == 0) return;
  if (block_ != nullptr && block_->refs == 1 && capacity <= block_->capacity)
    return;
  unshare(capacity > this->capacity() ? capacity : this->capacity());
}

void TokenStream::clear() {
  if (block_ == nullptr) return;
  if (block_->refs != 1) {
    --block_->refs;
    block_ = nullptr;
    return;
  }
  destroy_tokens(block_->tokens(), block_->size);
  block_->size = 0;
}

void TokenStream::push_back(const Token& token) {
  if (block_ != nullptr && block_->refs == 1 &&
      block_->size < block_->capacity) {
    // Room without growing, so `token` stays put even if it lives in this
    // storage: copied bytewise like copy_tokens does, without the calls of
    // a Token copy, a move and a destruction.
    copy_tokens(block_->tokens() + block_->size, &token, 1);
    ++block_->size;
    return;
  }
  // Copied first: `token` may live in this stream's storage, which growing
  // replaces.
  emplace_back(Token(token));
}

void TokenStream::push_back(Token&& token) {
  emplace_back(tarnvec::move(token));
}

Token& TokenStream::emplace_back(Token&& token) {
  if (block_ == nullptr || block_->refs != 1 ||
      block_->size == block_->capacity) {
    // Moved out first: `token` may live in the storage growing replaces.
    Token moved(tarnvec::move(token));
    grow_for(1);
    Token* slot = reinterpret_cast<Token*>(block_ + 1) + block_->size++;
    return *new (slot) Token(tarnvec::move(moved));
  }
  // Moved bytewise (see copy_tokens) and the source left empty, as
  // Token's move constructor leaves it, without its three calls.
  Token* slot = reinterpret_cast<Token*>(block_ + 1) + block_->size++;
  std::memcpy(static_cast<void*>(slot), &token, sizeof(Token));
  token.text.rep_.size = 0;
  token.children.block_ = nullptr;
  return *slot;
}

void TokenStream::pop_back() {
  Token* tokens = own();
  tokens[--block_->size].~Token();
}

Token* TokenStream::insert(const Token* pos, const Token* first,
                           const Token* last) {
  const std::size_t at = static_cast<std::size_t>(pos - cbegin());
  const std::size_t count = static_cast<std::size_t>(last - first);
  if (count == 0) return own() + at;
  grow_for(count);
  Token* tokens = reinterpret_cast<Token*>(block_ + 1);
  const std::size_t old_size = block_->size;
  // Open a gap of `count` at `at` (none when appending, the usual case)
  // and copy the new tokens into it.
  if (at != old_size) {
    relocate_tokens(tokens + at + count, tokens + at, old_size - at);
  }
  copy_tokens(tokens + at, first, count);
  block_->size = static_cast<std::uint32_t>(old_size + count);
  return tokens + at;
}

Token* TokenStream::erase(const Token* first, const Token* last) {
  const std::size_t from = static_cast<std::size_t>(first - cbegin());
  const std::size_t count = static_cast<std::size_t>(last - first);
  Token* tokens = own();
  if (count == 0) return tokens + from;
  const std::size_t old_size = block_->size;
  for (std::size_t i = from; i + count < old_size; ++i) {
    tokens[i] = tarnvec::move(tokens[i + count]);
  }
  for (std::size_t i = old_size - count; i < old_size; ++i) tokens[i].~Token();
  block_->size = static_cast<std::uint32_t>(old_size - count);
  return tokens + from;
}

void TokenStream::destroy() {
  destroy_tokens(block_->tokens(), block_->size);
  ::operator delete(block_);
  block_ = nullptr;
}

// A token holds nothing that points into itself (its text is inline or a
// pointer to a shared block, its children a pointer to theirs), so its
// bytes are a whole token wherever they are put. A copy is the bytes plus
// one more reference to each shared block; a move is the bytes alone, the
// source then being raw storage that is not destroyed.
void TokenStream::copy_tokens(Token* to, const Token* from, std::size_t count) {
  if (count == 0) return;
  std::memcpy(static_cast<void*>(to), from, count * sizeof(Token));
  // The end once, not per token: unoptimised, the loop condition would
  // multiply and add again each time.
  Token* const end = to + count;
  for (Token* token = to; token != end; ++token) {
    if (token->text.rep_.size > TokenText::kInline)
      ++token->text.rep_.block->refs;
    if (token->children.block_ != nullptr) ++token->children.block_->refs;
  }
}

void TokenStream::relocate_tokens(Token* to, Token* from, std::size_t count) {
  if (count != 0) {
    std::memmove(static_cast<void*>(to), from, count * sizeof(Token));
  }
}

// What ~Token does, for a run of tokens.
void TokenStream::destroy_tokens(Token* tokens, std::size_t count) {
  Token* const end = tokens + count;  // once, as in copy_tokens
  for (Token* token = tokens; token != end; ++token) {
    TokenText::Rep& text = token->text.rep_;
    if (text.size > TokenText::kInline && --text.block->refs == 0) {
      ::operator delete(text.block);
    }
    Block* children = token->children.block_;
    if (children != nullptr && --children->refs == 0) {
      token->children.destroy();
    }
  }
}

bool is_punct_char(char c) {
  switch (c) {
    case '=':
    case '<':
    case '>':
    case '!':
    case '~':
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '^':
    case '&':
    case '|':
    case '@':
    case '.':
    case ',':
    case ';':
    case ':':
    case '#':
    case '$':
    case '?':
    case '\'':
      return true;
    default:
      return false;
  }
}

bool is_keyword(Str word) {
  // The parser asks this of every identifier, so the loop compares plain
  // bytes: Str's operators are calls in a debug build.
  const char* text = word.data();
  const std::size_t size = word.size();
  if (size < 2 || size > 8) return false;
  for (const char* keyword = kKeywordsByLength[size]; *keyword != '\0';
       keyword += size) {
    if (keyword[0] == text[0] && std::memcmp(keyword, text, size) == 0) {
      return true;
    }
  }
  return false;
}

bool is_valid_ident(Str text, bool raw) {
  if (text.empty()) return false;
  // `$crate` from a `macro_rules!` expansion reaches macros as one
  // identifier, and `Ident::new` accepts it back.
  if (text == "$crate") return !raw;
  if (raw && (text == "_" || text == "crate" || text == "self" ||
              text == "super" || text == "Self")) {
    return false;
  }
  std::size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    char32_t c;
    std::size_t size;
    if (!decode_utf8(text, pos, c, size)) return false;
    bool ok = first ? (c == '_' || is_xid_start(c)) : is_xid_continue(c);
    if (!ok) return false;
    first = false;
    pos += size;
  }
  return true;
}

namespace {

// What a name the engine builds must be so that the compiler takes it back:
// ASCII parts are checked strictly; other characters can only have come
// from the input's own identifiers, which the compiler already accepted, so
// only white space among them is refused (it would split the name).
bool is_buildable_ident(Str text) {
  // Every generated name passes through here, so ASCII is checked on the
  // bytes, without a call per character.
  const char* bytes = text.data();
  const std::size_t count = text.size();
  if (count == 0 || (bytes[0] >= '0' && bytes[0] <= '9')) return false;
  if (bytes[0] == '$') return text == "$crate";
  std::size_t pos = 0;
  while (pos < count) {
    const char b = bytes[pos];
    if (static_cast<unsigned char>(b) < 0x80) {
      if (!(b == '_' || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
            (b >= '0' && b <= '9'))) {
        return false;
      }
      ++pos;
      continue;
    }
    char32_t c;
    std::size_t size;
    if (!decode_utf8(text, pos, c, size)) return false;
    pos += size;
    if (c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029) {
      return false;
    }
  }
  return true;
}

}  // namespace

Token make_ident(Str text, SpanId span) {
  if (!is_buildable_ident(text)) {
    internal_error("invalid identifier `" + text + "`");
  }
  return Token(TokenKind::Ident, text, span);
}

Token make_punct(char c, Spacing spacing, SpanId span) {
  Token token(TokenKind::Punct, Str(&c, 1), span);
  token.spacing = spacing;
  return token;
}

Token make_literal(Str text, SpanId span) {
  return Token(TokenKind::Literal, text, span);
}

Token make_group(Delimiter d, TokenStream children, SpanId span) {
  Token token;
  token.kind = TokenKind::Group;
  token.span = span;
  token.delimiter = d;
  token.children = tarnvec::move(children);
  return token;
}

Token make_string_literal(Str value, SpanId span) {
  String text;
  text.reserve(value.size() + 2);
  text += '"';
  std::size_t pos = 0;
  while (pos < value.size()) {
    char32_t c;
    std::size_t size;
    if (!decode_utf8(value, pos, c, size)) {
      // Text that is not UTF-8 cannot appear in Rust source; show the
      // damaged byte as the replacement character rather than emit it.
      c = 0xFFFD;
      size = 1;
    }
    pos += size;
    switch (c) {
      case '"':
        text += "\\\"";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\r':
        text += "\\r";
        break;
      case '\t':
        text += "\\t";
        break;
      case '\0':
        text += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          text += "\\u{";
          append_hex(text, c);
          text += '}';
        } else {
          append_utf8(text, c);
        }
    }
  }
  text += '"';
  return make_literal(text, span);
}

Token make_int_literal(std::uint64_t value, Str suffix, SpanId span) {
  char buffer[24];
  int count = 0;
  do {
    buffer[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  String text;
  text.reserve(count + suffix.size());
  while (count > 0) text += buffer[--count];
  text += suffix;
  return make_literal(text, span);
}

void append(TokenStream& out, const TokenStream& more) {
  if (out.empty()) {
    out = more;  // shares the storage
    return;
  }
  // Copy through a second handle: `more` may be `out` itself.
  const TokenStream tail = more;
  out.insert(out.end(), tail.begin(), tail.end());
}

void append(TokenStream& out, TokenStream&& more) {
  if (out.empty()) {
    out = tarnvec::move(more);
    return;
  }
  TokenStream::Block* block = more.block_;
  if (block == nullptr || block->refs != 1 || &more == &out) {
    // Shared tokens must be copied anyway.
    append(out, static_cast<const TokenStream&>(more));
    more.clear();
    return;
  }
  // The tokens are this stream's alone: their bytes move over, and the
  // emptied storage is freed without destroying anything.
  const std::size_t count = block->size;
  out.grow_for(count);
  TokenStream::relocate_tokens(out.block_->tokens() + out.block_->size,
                               block->tokens(), count);
  out.block_->size += static_cast<std::uint32_t>(count);
  block->size = 0;
  more.release();
  more.block_ = nullptr;
}

namespace {

// `exact` also compares spans and the spacing of puncts.
bool same(const TokenStream& a, const TokenStream& b, bool exact) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Token& x = a[i];
    const Token& y = b[i];
    if (x.kind != y.kind || (exact && x.span != y.span)) return false;
    switch (x.kind) {
      case TokenKind::Ident:
        if (x.text != y.text || x.raw != y.raw) return false;
        break;
      case TokenKind::Punct:
        if (x.text != y.text || (exact && x.spacing != y.spacing)) {
          return false;
        }
        break;
      case TokenKind::Literal:
        if (x.text != y.text) return false;
        break;
      case TokenKind::Group:
        if (x.delimiter != y.delimiter || !same(x.children, y.children, exact))
          return false;
        break;
    }
  }
  return true;
}

}  // namespace

bool same_tokens(const TokenStream& a, const TokenStream& b) {
  return same(a, b, true);
}

bool same_text(const TokenStream& a, const TokenStream& b) {
  return same(a, b, false);
}

}  // namespace tarnvec
