// Token trees as the compiler's procedural-macro interface hands them out.
//
// Punctuation is one character per token, exactly like `proc_macro::Punct`:
// `::` is ':' (joint) followed by ':', and a lifetime `'a` is '\'' (joint)
// followed by the identifier `a`. Literals keep their source text. Every token
// carries a span id; id 0 is the call site of the macro.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "syntax/str.h"

namespace tarnvec {

using SpanId = std::uint32_t;
inline constexpr SpanId kCallSite = 0;

enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Group };
enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : std::uint8_t { Alone, Joint };

struct Token;

// The text of a token. Short texts (nearly every identifier and punct) sit
// inline; longer ones live in an immutable heap block shared by all copies.
// Copying is a plain copy plus, for a long text, one count increment, which
// keeps token copies cheap even in an unoptimised build. The count is not
// atomic: tokens never cross threads (the template cache is per thread).
class TokenText {
 public:
  TokenText() = default;
  TokenText(Str text) { assign(text); }
  TokenText(const char* text) { assign(Str(text)); }
  // From a String, or a std::string outside the engine.
  template <class S>
  requires requires(const S& s) {
    static_cast<const char*>(s.data());
    static_cast<std::size_t>(s.size());
  }
  TokenText(const S& text) {  // NOLINT: implicit
    assign(Str(text.data(), text.size()));
  }
  TokenText(const TokenText& other) : rep_(other.rep_) {
    if (rep_.size > kInline) ++rep_.block->refs;  // retain(), without a call
  }
  TokenText(TokenText&& other) noexcept : rep_(other.rep_) {
    other.rep_.size = 0;
  }
  TokenText& operator=(const TokenText& other) {
    if (this != &other) {
      release();
      rep_ = other.rep_;
      retain();
    }
    return *this;
  }
  TokenText& operator=(TokenText&& other) noexcept {
    if (this != &other) {
      release();
      rep_ = other.rep_;
      other.rep_.size = 0;
    }
    return *this;
  }
  // release(), without a call: texts are destroyed per token.
  ~TokenText() {
    if (rep_.size > kInline && --rep_.block->refs == 0) free_block();
  }

  // To std::string or std::string_view, for code outside the engine.
  template <class S>
  requires requires { typename S::traits_type; }
  operator S() const {  // NOLINT: implicit
    return S(data(), rep_.size);
  }

  // The accessors read the members directly, not through one another: in an
  // unoptimised build every call stays a call, and these run per token.
  TARNVEC_ALWAYS_INLINE const char* data() const {
    return rep_.size > kInline ? reinterpret_cast<char*>(rep_.block + 1)
                               : rep_.chars;
  }
  TARNVEC_ALWAYS_INLINE std::size_t size() const { return rep_.size; }
  TARNVEC_ALWAYS_INLINE bool empty() const { return rep_.size == 0; }
  TARNVEC_ALWAYS_INLINE char operator[](std::size_t i) const {
    return rep_.size > kInline ? reinterpret_cast<char*>(rep_.block + 1)[i]
                               : rep_.chars[i];
  }
  // True when the text is the single character `c`.
  TARNVEC_ALWAYS_INLINE bool is_char(char c) const {
    return rep_.size == 1 && rep_.chars[0] == c;
  }
  Str view() const { return {data(), rep_.size}; }
  // Byte-wise equality without a conversion to Str.
  bool equals(const char* text, std::size_t size) const {
    return rep_.size == size &&
           (size == 0 || std::memcmp(data(), text, size) == 0);
  }
  String str() const { return String(view()); }
  bool starts_with(Str prefix) const { return view().starts_with(prefix); }
  bool ends_with(Str suffix) const { return view().ends_with(suffix); }

  // Any text with data() and size(): Str, String, another TokenText.
  template <class S>
  requires requires(const S& s) {
    static_cast<const char*>(s.data());
    static_cast<std::size_t>(s.size());
  }
  friend bool operator==(const TokenText& a, const S& b) {
    return a.equals(b.data(), b.size());
  }
  friend bool operator==(const TokenText& a, const char* b) {
    return a.equals(b, std::strlen(b));
  }

 private:
  // The stream's bulk copies and releases adjust the counts in place.
  friend class TokenStream;

  static constexpr std::uint32_t kInline = 16;
  struct Block {
    std::uint32_t refs;
    char* chars() { return reinterpret_cast<char*>(this + 1); }
  };
  // Trivial, so that making an empty text is an inline store, not a call.
  struct Rep {
    union {
      char chars[kInline];
      Block* block;
    };
    std::uint32_t size;
  };

  void assign(Str text);
  void retain() {
    if (rep_.size > kInline) ++rep_.block->refs;
  }
  void release() {
    if (rep_.size > kInline && --rep_.block->refs == 0) free_block();
  }
  void free_block();

  Rep rep_ = {};
};

// A sequence of token trees: a growable array with the subset of the
// std::vector interface the engine uses. The storage is shared between
// copies and copied on the first write, so copying a stream (and with it a
// group) is O(1); templates hand out their hole-free groups that way.
class TokenStream {
 public:
  using value_type = Token;
  using iterator = Token*;
  using const_iterator = const Token*;
  using size_type = std::size_t;

  TokenStream() = default;
  TokenStream(std::initializer_list<Token> tokens);
  TokenStream(const Token* first, const Token* last);
  TokenStream(const TokenStream& other) : block_(other.block_) {
    if (block_ != nullptr) ++block_->refs;
  }
  TokenStream(TokenStream&& other) noexcept : block_(other.block_) {
    other.block_ = nullptr;
  }
  TokenStream& operator=(const TokenStream& other);
  TokenStream& operator=(TokenStream&& other) noexcept;
  // release(), without a call: every group's stream is destroyed.
  ~TokenStream() {
    if (block_ != nullptr && --block_->refs == 0) destroy();
  }

  TARNVEC_ALWAYS_INLINE std::size_t size() const {
    return block_ ? block_->size : 0;
  }
  TARNVEC_ALWAYS_INLINE bool empty() const {
    return block_ == nullptr || block_->size == 0;
  }
  std::size_t capacity() const { return block_ ? block_->capacity : 0; }

  // Like TokenText's, the accessors below use the members directly.
  TARNVEC_ALWAYS_INLINE const Token* begin() const;
  TARNVEC_ALWAYS_INLINE const Token* end() const;
  const Token* cbegin() const;
  const Token* cend() const;
  TARNVEC_ALWAYS_INLINE const Token& operator[](std::size_t i) const;
  const Token& front() const;
  const Token& back() const;

  // Writing access: makes the storage this stream's own first.
  Token* begin() { return own(); }
  Token* end();
  Token& operator[](std::size_t i);
  Token& front();
  Token& back();

  void reserve(std::size_t capacity);
  void clear();
  void push_back(const Token& token);
  void push_back(Token&& token);
  Token& emplace_back(Token&& token);
  void pop_back();
  // Inserts copies of [first, last), which must not point into this stream.
  Token* insert(const Token* pos, const Token* first, const Token* last);
  Token* erase(const Token* first, const Token* last);

 private:
  friend void append(TokenStream& out, TokenStream&& more);

  struct Block {
    std::uint32_t refs;
    std::uint32_t size;
    std::uint32_t capacity;
    std::uint32_t padding;
    Token* tokens() { return reinterpret_cast<Token*>(this + 1); }
  };

  // Unshares the storage and returns its tokens (null when empty).
  Token* own();
  void unshare(std::size_t capacity);
  void grow_for(std::size_t extra);
  // Bulk operations on token storage, written with direct member access:
  // in an unoptimised build each constructor, destructor and accessor per
  // token is a call of its own.
  static void copy_tokens(Token* to, const Token* from, std::size_t count);
  static void relocate_tokens(Token* to, Token* from, std::size_t count);
  static void destroy_tokens(Token* tokens, std::size_t count);
  void release() {
    if (block_ != nullptr && --block_->refs == 0) destroy();
  }
  void destroy();

  Block* block_ = nullptr;
};

struct Token {
  TokenKind kind = TokenKind::Punct;
  bool raw = false;                       // Ident written as `r#name`
  Spacing spacing = Spacing::Alone;       // Punct only
  Delimiter delimiter = Delimiter::None;  // Group only
  SpanId span = kCallSite;
  // Ident: the name without `r#`. Literal: the source text. Punct: one char.
  TokenText text;
  TokenStream children;  // Group only

  Token() = default;
  // A leaf with its text built in place. Assigning the text afterwards
  // builds, moves and destroys a temporary, each a call in an unoptimised
  // build; the builders below and the wire decoder make tokens this way.
  Token(TokenKind leaf_kind, Str leaf_text, SpanId leaf_span)
      : kind(leaf_kind), span(leaf_span), text(leaf_text) {}
  Token(const Token& other)
      : kind(other.kind),
        raw(other.raw),
        spacing(other.spacing),
        delimiter(other.delimiter),
        span(other.span),
        text(other.text),
        children(other.children) {}
  Token(Token&& other) noexcept
      : kind(other.kind),
        raw(other.raw),
        spacing(other.spacing),
        delimiter(other.delimiter),
        span(other.span),
        text(static_cast<TokenText&&>(other.text)),
        children(static_cast<TokenStream&&>(other.children)) {}
  Token& operator=(const Token&) = default;
  Token& operator=(Token&&) = default;
  ~Token() {}

  TARNVEC_ALWAYS_INLINE bool is_ident() const {
    return kind == TokenKind::Ident;
  }
  TARNVEC_ALWAYS_INLINE bool is_literal() const {
    return kind == TokenKind::Literal;
  }
  TARNVEC_ALWAYS_INLINE bool is_group() const {
    return kind == TokenKind::Group;
  }
  bool is_ident(Str name) const {
    return kind == TokenKind::Ident && !raw &&
           text.equals(name.data(), name.size());
  }
  TARNVEC_ALWAYS_INLINE bool is_punct(char c) const {
    return kind == TokenKind::Punct && text.is_char(c);
  }
  TARNVEC_ALWAYS_INLINE bool is_group(Delimiter d) const {
    return kind == TokenKind::Group && delimiter == d;
  }
  TARNVEC_ALWAYS_INLINE char punct() const {
    return kind == TokenKind::Punct ? text[0] : '\0';
  }
};

inline const Token* TokenStream::begin() const {
  return block_ ? reinterpret_cast<Token*>(block_ + 1) : nullptr;
}
inline const Token* TokenStream::end() const {
  return block_ ? reinterpret_cast<Token*>(block_ + 1) + block_->size : nullptr;
}
inline const Token* TokenStream::cbegin() const {
  return block_ ? reinterpret_cast<Token*>(block_ + 1) : nullptr;
}
inline const Token* TokenStream::cend() const {
  return block_ ? reinterpret_cast<Token*>(block_ + 1) + block_->size : nullptr;
}
inline Token* TokenStream::own() {
  if (block_ == nullptr) return nullptr;
  if (block_->refs != 1) unshare(block_->capacity);
  return reinterpret_cast<Token*>(block_ + 1);
}
inline Token* TokenStream::end() {
  Token* tokens = own();
  return tokens ? tokens + block_->size : nullptr;
}
inline const Token& TokenStream::operator[](std::size_t i) const {
  return reinterpret_cast<Token*>(block_ + 1)[i];
}
inline const Token& TokenStream::front() const { return cbegin()[0]; }
inline const Token& TokenStream::back() const { return cend()[-1]; }
inline Token& TokenStream::operator[](std::size_t i) {
  if (block_->refs != 1) unshare(block_->capacity);
  return reinterpret_cast<Token*>(block_ + 1)[i];
}
inline Token& TokenStream::front() { return own()[0]; }
inline Token& TokenStream::back() { return end()[-1]; }

// True for the characters that `proc_macro::Punct` accepts.
bool is_punct_char(char c);

// True for the words that may not name an item: strict and reserved keywords
// of the 2021 edition (`self`, `Self`, `super`, `crate` included). The
// compiler still accepts them as identifier tokens. `_` is not a keyword
// here; it is checked separately.
bool is_keyword(Str word);

// True when `text` is a valid identifier for `Ident::new` (raw = false) or
// `Ident::new_raw` (raw = true): valid UTF-8, `_` or an XID_Start character
// followed by XID_Continue characters (the Unicode classes of the language's
// identifiers). Keywords pass (`Ident::new("struct")` is accepted), and so
// does `$crate`, which `macro_rules!` expansions hand to macros as one
// identifier; the raw form refuses `_`, `crate`, `self`, `super`, `Self` and
// `$crate`.
bool is_valid_ident(Str text, bool raw);

// Builders. `make_ident` throws InternalError for a name that the compiler
// could not take back: empty, a leading digit, ASCII other than letters,
// digits and `_`, or white space. Other characters are not judged: they come
// from identifiers of the input.
Token make_ident(Str text, SpanId span = kCallSite);
Token make_punct(char c, Spacing spacing = Spacing::Alone,
                 SpanId span = kCallSite);
Token make_literal(Str text, SpanId span = kCallSite);
Token make_group(Delimiter d, TokenStream children, SpanId span = kCallSite);
// A string literal holding `value`, escaped as Rust source.
Token make_string_literal(Str value, SpanId span = kCallSite);
// An unsuffixed (`suffix` empty) or suffixed integer literal.
Token make_int_literal(std::uint64_t value, Str suffix = {},
                       SpanId span = kCallSite);

// Appends `more` to `out`.
void append(TokenStream& out, const TokenStream& more);
void append(TokenStream& out, TokenStream&& more);

// Structural equality: kinds, texts, spacing, delimiters and spans.
bool same_tokens(const TokenStream& a, const TokenStream& b);

// The same tokens wherever they were written: kinds, texts and delimiters,
// neither spans nor the spacing of puncts (the last punct of a type is
// joint or not by what follows it).
bool same_text(const TokenStream& a, const TokenStream& b);

}  // namespace tarnvec
