/*
 * Turns Rust source text into a tree of tokens, with a table of source positions when the caller
 * wants real spans. Both ways in first fold `\r\n` into `\n`, then run one Lexer, whose main loop
 * skips whitespace and comments and picks a piece by the character at the cursor. Pieces append to
 * the stream of the innermost open group; an opening delimiter sets the enclosing stream aside on
 * a stack and the closing one brings it back. The first error stops the run. After a successful
 * one, byte offsets are mapped back to the text as it was before folding.
 */
#include "syntax/lexer.h"

#include <cstddef>

#include "syntax/moves.h"
#include "syntax/str.h"
#include "syntax/token.h"
#include "syntax/unicode.h"
#include "syntax/wire.h"

namespace tarnvec {
namespace {

// Deeper source is refused rather than risk the stack: the token tree is
// destroyed recursively, and every later pass walks it recursively too.
constexpr std::size_t kMaxLexNesting = kMaxWireNesting;
constexpr std::size_t kMaxRawStringHashes = 255;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only for a character that passed is_hex_digit or is_ascii_digit: whatever is not a digit or `a`
// to `f` falls through to the uppercase formula. `b` gives 98 - 97 + 10 = 11.
int hex_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Rust's Pattern_White_Space.
bool is_whitespace(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f' || c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 ||
         c == 0x2029;
}

bool is_ident_start(char32_t c) {
  if (c < 0x80)
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return is_xid_start(c);
}

bool is_ident_continue(char32_t c) {
  if (c < 0x80) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9');
  }
  return is_xid_continue(c);
}

// What a literal's body may hold, for the escape and character checks.
enum class TextKind { Char, String, Byte, ByteString, CString };

bool is_byte_kind(TextKind kind) {
  return kind == TextKind::Byte || kind == TextKind::ByteString;
}

// The string literal the compiler makes of a doc comment's text: the text
// escaped as Rust's `str::escape_debug` does, quotes of both kinds included.
String doc_literal(Str text) {
  String out;
  out.reserve(text.size() + 2);
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = 0;
    std::size_t size = 1;
    if (!decode_utf8(text, pos, c, size)) size = 1;  // checked up front
    switch (c) {
      case '\0':
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\'':
        out += "\\'";
        break;
      default:
        if (c < 0x20 || c == 0x7F || is_debug_escaped(c)) {
          constexpr char kDigits[] = "0123456789abcdef";
          out += "\\u{";
          // Finds the highest hex digit that is not zero, so no leading zeros are written: for
          // 0x7F the shift falls from 20 to 4, giving `7` and `f`. It stops at 0, so a value below
          // 16 still gets its one digit.
          int shift = 20;
          while (shift > 0 && (c >> shift) == 0) shift -= 4;
          for (; shift >= 0; shift -= 4) out += kDigits[(c >> shift) & 0xF];
          out += '}';
        } else {
          out += text.substr(pos, size);
        }
    }
    pos += size;
  }
  out += '"';
  return out;
}

// A delimiter still waiting for its partner. `span` is handed out at the opening and gets its end
// when the group closes. `position` is kept beside it because error messages need it even with a
// fixed span, when no positions are recorded.
struct OpenGroup {
  Delimiter delimiter;
  char open_char;
  SpanId span;
  SourcePosition position;
  TokenStream enclosing;  // the stream the group will be appended to
};

// A cursor over one source, good for a single run. The `lex_` methods expect the cursor at the
// start of their piece, or after the prefix for quoted and raw strings, and on success leave it
// just past the piece. When one returns false, fail has already filled in the error.
class Lexer {
 public:
  // With `fixed_span` set, every token gets that span and no positions are
  // recorded.
  Lexer(Str source, LexedSource* out, bool fixed_span, SpanId span,
        Edition edition)
      : src_(source),
        out_(out),
        fixed_span_(fixed_span),
        span_(span),
        prefixes_reserved_(edition >= Edition::Rust2021),
        guarded_strings_reserved_(edition >= Edition::Rust2024) {}

  bool run(TokenStream& tokens, LexError& error);

 private:
  // ---- reading ----
  bool at_end(std::size_t offset = 0) const {
    return pos_ + offset >= src_.size();
  }
  char peek(std::size_t offset = 0) const {
    // The '\0' past the end lets lookahead go without bounds checks. A NUL byte in the source
    // looks the same, so a loop that must stop at the end asks at_end.
    return at_end(offset) ? '\0' : src_[pos_ + offset];
  }
  // The scalar value at `pos_ + offset` (0 past the end or when malformed,
  // which cannot happen: the source is checked to be UTF-8 up front).
  char32_t peek_char(std::size_t offset, std::size_t* size = nullptr) const {
    if (pos_ + offset < src_.size()) {
      unsigned char b = static_cast<unsigned char>(src_[pos_ + offset]);
      if (b < 0x80) {
        if (size) *size = 1;
        return b;
      }
    }
    char32_t c = 0;
    std::size_t n = 0;
    if (!decode_utf8(src_, pos_ + offset, c, n)) c = 0;
    if (size) *size = n;
    return c;
  }
  SourcePosition here() const {
    return {line_, column_, static_cast<std::uint32_t>(pos_), 0};
  }
  void advance(std::size_t bytes);
  void advance_char();

  // ---- output ----
  SpanId new_span(SourcePosition position);
  // Ends the byte range of `span` at the cursor.
  void end_span(SpanId span);
  void push(Token token) { current_.push_back(tarnvec::move(token)); }
  // Returns false so that a caller can record the error and leave with one `return fail(...)`.
  // `error_` is set at the start of run, so nothing may fail before that.
  bool fail(String message, SourcePosition position) {
    error_->message = tarnvec::move(message);
    error_->position = position;
    return false;
  }

  // ---- pieces ----
  void skip_shebang();
  // The result tells only failure from success. True with `handled` still false means that there
  // was no comment and the cursor has not moved.
  bool lex_comment(bool& handled);
  void push_doc(Str text, bool inner, SourcePosition position);
  bool lex_open(char c);
  bool lex_close(char c);
  bool lex_ident_or_prefixed();
  bool lex_number();
  bool lex_quote();
  bool lex_punct();
  bool check_guarded_string();
  bool lex_quoted(TextKind kind, std::size_t start, SourcePosition position);
  bool lex_raw_string(TextKind kind, std::size_t start,
                      SourcePosition position);
  bool lex_escape(TextKind kind);
  bool check_plain_char(TextKind kind, char32_t c, SourcePosition position);
  void eat_suffix();
  void push_literal(std::size_t start, SourcePosition position);
  bool quote_starts_lifetime(std::size_t offset) const;
  bool next_is_punct_token(std::size_t offset) const;

  Str src_;
  // Null when `fixed_span_` is set by lex_with_span; new_span and end_span test the flag before
  // they touch it.
  LexedSource* out_;
  bool fixed_span_;
  SpanId span_;
  // From 2021 on, `prefix#`, `prefix"` and `prefix'` with an unknown prefix
  // are errors, and `c"..."`, `cr#"..."#` and `'r#a` are tokens; before,
  // the prefix is an identifier (a lifetime) of its own.
  bool prefixes_reserved_;
  // From 2024 on, `#"..."#` and `##` are errors.
  bool guarded_strings_reserved_;
  LexError* error_ = nullptr;
  // A byte offset, while `column_` counts characters. They move together through advance; the one
  // exception is the byte order mark, which run steps over without counting a column.
  std::size_t pos_ = 0;
  std::uint32_t line_ = 1;
  std::uint32_t column_ = 1;
  // The stream of the innermost open group, or of the top level while `stack_` is empty.
  TokenStream current_;
  Array<OpenGroup> stack_;
};

void Lexer::advance(std::size_t bytes) {
  // A continuation byte (`10xxxxxx`) adds no column, so a two-byte `é` moves `pos_` by 2 and
  // `column_` by 1. Asking for more bytes than are left stops at the end of the source.
  for (std::size_t i = 0; i < bytes && pos_ < src_.size(); ++i, ++pos_) {
    unsigned char b = static_cast<unsigned char>(src_[pos_]);
    if (b == '\n') {
      ++line_;
      column_ = 1;
    } else if ((b & 0xC0) != 0x80) {
      ++column_;
    }
  }
}

void Lexer::advance_char() {
  // A size of 0 would leave the cursor where it is, and a loop around this call would never end;
  // hence the step of at least one byte.
  std::size_t size = 1;
  peek_char(0, &size);
  advance(size == 0 ? 1 : size);
}

// Tokens are made once read, so the range ends at the cursor; a punct or an
// opening delimiter is made before the cursor passes its one byte (a group's
// range is completed when it closes).
SpanId Lexer::new_span(SourcePosition position) {
  if (fixed_span_) return span_;
  const std::uint32_t cursor = static_cast<std::uint32_t>(pos_);
  // `position` is a copy, so a caller can make several spans from one start. For a `;` at offset
  // 10 the cursor is still 10 and the end becomes 11; for an identifier read from 10 to 14 the end
  // is 14.
  position.end = cursor > position.offset ? cursor : position.offset + 1;
  out_->positions.push_back(position);
  // The id is the index of the entry just added, so entries may be appended but not removed or
  // reordered.
  return static_cast<SpanId>(out_->positions.size() - 1);
}

void Lexer::end_span(SpanId span) {
  if (!fixed_span_)
    out_->positions[span].end = static_cast<std::uint32_t>(pos_);
}

// Must run before the main loop, which would read `#!` as two puncts. The search for `[` moves
// only `p`; the cursor stays put until the line is known to be a shebang.
void Lexer::skip_shebang() {
  if (src_.substr(pos_, 2) != "#!") return;
  // `#![attr]` is an inner attribute, not a shebang, even with whitespace
  // or comments between `#!` and `[`.
  std::size_t p = pos_ + 2;
  while (p < src_.size()) {
    char c = src_[p];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++p;
    } else if (src_.substr(p, 2) == "//") {
      while (p < src_.size() && src_[p] != '\n') ++p;
    } else if (src_.substr(p, 2) == "/*") {
      std::size_t end = src_.find("*/", p + 2);
      p = end == Str::npos ? src_.size() : end + 2;
    } else {
      break;
    }
  }
  if (p < src_.size() && src_[p] == '[') return;
  std::size_t end = src_.find('\n', pos_);
  // Stops in front of the `\n`, so that the main loop passes it and counts the line.
  advance((end == Str::npos ? src_.size() : end) - pos_);
}

bool Lexer::run(TokenStream& tokens, LexError& error) {
  error_ = &error;
  if (!is_valid_utf8(src_)) {
    // Point at the first bad byte.
    std::size_t p = 0;
    while (p < src_.size()) {
      char32_t c;
      std::size_t size;
      if (!decode_utf8(src_, p, c, size)) break;
      p += size;
    }
    // Moving the cursor with advance works out the line and column of the bad byte for here().
    advance(p);
    return fail("source is not valid UTF-8", here());
  }
  if (src_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  skip_shebang();

  while (true) {
    // Whitespace and comments.
    while (!at_end()) {
      std::size_t size;
      char32_t c = peek_char(0, &size);
      if (is_whitespace(c)) {
        advance(size);
        continue;
      }
      // A comment may be followed by whitespace or another comment, so the loop goes round until
      // neither is left. After it, a `/` at the cursor can only be punctuation.
      bool handled = false;
      if (!lex_comment(handled)) return false;
      if (!handled) break;
    }
    if (at_end()) break;

    // Both quote tests come before the punctuation test, so a `'` reaches lex_quote whatever
    // is_punct_char says of it.
    char c = peek();
    bool ok;
    if (c == '(' || c == '[' || c == '{') {
      ok = lex_open(c);
    } else if (c == ')' || c == ']' || c == '}') {
      ok = lex_close(c);
    } else if (is_ascii_digit(c)) {
      ok = lex_number();
    } else if (c == '\'') {
      ok = lex_quote();
    } else if (c == '"') {
      std::size_t start = pos_;
      SourcePosition position = here();
      ok = lex_quoted(TextKind::String, start, position);
    } else if (is_punct_char(c)) {
      // The check goes first because lex_punct would accept a reserved `#` and move past it.
      ok = check_guarded_string() && lex_punct();
    } else if (is_ident_start(peek_char(0))) {
      ok = lex_ident_or_prefixed();
    } else {
      std::size_t size;
      char32_t u = peek_char(0, &size);
      String shown(src_.substr(pos_, size));
      if (u < 0x20 || u == 0x7F) shown = "control character";
      ok = fail("unknown start of token: " + shown, here());
    }
    if (!ok) return false;
  }

  // With several groups open, the innermost is reported: for `( [` the message names `[`.
  if (!stack_.empty()) {
    const OpenGroup& open = stack_.back();
    return fail(String("unclosed delimiter `") + open.open_char + "`",
                open.position);
  }
  tokens = tarnvec::move(current_);
  return true;
}

// Comments at the cursor. Sets `handled` when one was consumed; doc
// comments become `#[doc = "..."]` tokens.
bool Lexer::lex_comment(bool& handled) {
  if (peek() != '/' || (peek(1) != '/' && peek(1) != '*')) return true;
  handled = true;
  SourcePosition position = here();
  std::size_t start = pos_;
  if (peek(1) == '/') {
    std::size_t end = src_.find('\n', pos_);
    if (end == Str::npos) end = src_.size();
    Str body = src_.substr(start, end - start);
    advance(end - start);
    // `///` alone is an empty doc comment, since there is no fourth byte to test; `/// a` is one
    // with the text ` a`, and `////` is an ordinary comment.
    bool outer = body.size() >= 3 && body[2] == '/' &&
                 (body.size() < 4 || body[3] != '/');
    bool inner = body.size() >= 3 && body[2] == '!';
    if (outer || inner) {
      Str text = body.substr(3);
      if (text.find('\r') != Str::npos) {
        return fail("bare CR not allowed in doc comment", position);
      }
      push_doc(text, inner, position);
    }
    return true;
  }

  // Block comment, nested.
  advance(2);
  int depth = 1;
  while (depth > 0) {
    if (at_end()) return fail("unterminated block comment", position);
    if (peek() == '/' && peek(1) == '*') {
      ++depth;
      advance(2);
    } else if (peek() == '*' && peek(1) == '/') {
      --depth;
      advance(2);
    } else {
      advance_char();
    }
  }
  Str whole = src_.substr(start, pos_ - start);
  // `/**/` and `/***...` are ordinary comments.
  bool outer = whole.size() >= 5 && whole[2] == '*' && whole[3] != '*';
  bool inner = whole[2] == '!';
  if (outer || inner) {
    Str text = whole.substr(3, whole.size() - 5);
    if (text.find('\r') != Str::npos) {
      return fail("bare CR not allowed in doc comment", position);
    }
    push_doc(text, inner, position);
  }
  return true;
}

// Called once the cursor is past the comment, so each token made here gets a span over the whole
// comment. The bracket group never goes on `stack_` and needs no end_span.
void Lexer::push_doc(Str text, bool inner, SourcePosition position) {
  // The compiler makes both `#` and `!` of an inner doc comment alone.
  push(make_punct('#', Spacing::Alone, new_span(position)));
  if (inner) push(make_punct('!', Spacing::Alone, new_span(position)));
  SpanId group_span = new_span(position);
  TokenStream body;
  body.reserve(3);
  Token doc;
  doc.kind = TokenKind::Ident;
  doc.text = "doc";
  doc.span = new_span(position);
  body.push_back(tarnvec::move(doc));
  body.push_back(make_punct('=', Spacing::Alone, new_span(position)));
  body.push_back(make_literal(doc_literal(text), new_span(position)));
  push(make_group(Delimiter::Bracket, tarnvec::move(body), group_span));
}

bool Lexer::lex_open(char c) {
  SourcePosition position = here();
  // Tested before the push, so exactly kMaxLexNesting groups may be open at once.
  if (stack_.size() >= kMaxLexNesting) {
    return fail(kTooDeepGroupsMessage, position);
  }
  Delimiter delimiter = c == '('   ? Delimiter::Parenthesis
                        : c == '[' ? Delimiter::Bracket
                                   : Delimiter::Brace;
  SpanId span = new_span(position);
  stack_.push_back({delimiter, c, span, position, tarnvec::move(current_)});
  current_ = TokenStream();
  advance(1);
  return true;
}

bool Lexer::lex_close(char c) {
  SourcePosition position = here();
  if (stack_.empty()) {
    return fail(String("unexpected closing delimiter `") + c + "`", position);
  }
  // A reference into `stack_`: everything read through `open` has to come before pop_back.
  OpenGroup& open = stack_.back();
  char expected = open.open_char == '('   ? ')'
                  : open.open_char == '[' ? ']'
                                          : '}';
  if (c != expected) {
    return fail(String("mismatched closing delimiter `") + c + "` for `" +
                    open.open_char + "` opened at line " +
                    decimal(open.position.line) + ", column " +
                    decimal(open.position.column),
                position);
  }
  // The finished stream becomes the group's contents and the enclosing stream comes back into
  // `current_`. Only then may the group be pushed, or it would land in the wrong stream.
  Token group = make_group(open.delimiter, tarnvec::move(current_), open.span);
  current_ = tarnvec::move(open.enclosing);
  // The closing delimiter is passed before end_span so that the range includes it: `(a)` at offset
  // 0 ends at 3.
  advance(1);
  end_span(open.span);
  stack_.pop_back();
  push(tarnvec::move(group));
  return true;
}

// Takes an identifier directly behind a literal into it, like the `u8` of `1u8`. Whether such a
// suffix exists is not checked here.
void Lexer::eat_suffix() {
  if (!is_ident_start(peek_char(0))) return;
  while (!at_end()) {
    std::size_t size;
    char32_t c = peek_char(0, &size);
    if (!is_ident_continue(c)) break;
    advance(size);
  }
}

// The text is the source from `start` to the cursor, so prefix, quotes, escapes and suffix stay as
// written. The cursor must already be past the suffix.
void Lexer::push_literal(std::size_t start, SourcePosition position) {
  push(make_literal(src_.substr(start, pos_ - start), new_span(position)));
}

bool Lexer::lex_ident_or_prefixed() {
  SourcePosition position = here();
  std::size_t start = pos_;
  while (!at_end()) {
    std::size_t size;
    char32_t c = peek_char(0, &size);
    if (!is_ident_continue(c)) break;
    advance(size);
  }
  Str word = src_.substr(start, pos_ - start);
  char next = peek();

  // The character after the `#` decides: `r#name` is a raw identifier, while `r#"` fails the test
  // and goes on to the raw string case.
  if (word == "r" && next == '#' && is_ident_start(peek_char(1))) {
    advance(1);
    std::size_t name_start = pos_;
    while (!at_end()) {
      std::size_t size;
      char32_t c = peek_char(0, &size);
      if (!is_ident_continue(c)) break;
      advance(size);
    }
    Str name = src_.substr(name_start, pos_ - name_start);
    if (!is_valid_ident(name, true)) {
      return fail("`" + name + "` cannot be a raw identifier", position);
    }
    Token token;
    token.kind = TokenKind::Ident;
    token.text = name;
    token.raw = true;
    token.span = new_span(position);
    push(tarnvec::move(token));
    return true;
  }
  // Before 2021 `cr` fails this test and becomes an identifier, with the string after it a token
  // of its own.
  if ((word == "r" || word == "br" || (word == "cr" && prefixes_reserved_)) &&
      (next == '"' || next == '#')) {
    TextKind kind = word == "r"    ? TextKind::String
                    : word == "br" ? TextKind::ByteString
                                   : TextKind::CString;
    return lex_raw_string(kind, start, position);
  }
  if (word == "b" && next == '\'') {
    return lex_quoted(TextKind::Byte, start, position);
  }
  if (word == "b" && next == '"') {
    return lex_quoted(TextKind::ByteString, start, position);
  }
  if (word == "c" && next == '"' && prefixes_reserved_) {
    return lex_quoted(TextKind::CString, start, position);
  }
  // Must come after the known prefixes, which would be refused here too. Before 2021 `foo"a"`
  // passes as the identifier `foo` and the string `"a"`.
  if ((next == '#' || next == '"' || next == '\'') && prefixes_reserved_) {
    // Every other `prefix#`, `prefix"` and `prefix'` is reserved.
    return fail("unknown prefix `" + word + "`", position);
  }
  Token token;
  token.kind = TokenKind::Ident;
  token.text = word;
  token.span = new_span(position);
  push(tarnvec::move(token));
  return true;
}

bool Lexer::lex_number() {
  SourcePosition position = here();
  std::size_t start = pos_;
  char radix_char = peek(1);
  if (peek() == '0' &&
      (radix_char == 'x' || radix_char == 'o' || radix_char == 'b')) {
    int radix = radix_char == 'x' ? 16 : radix_char == 'o' ? 8 : 2;
    advance(2);
    bool any_digit = false;
    while (!at_end()) {
      char c = peek();
      if (c == '_') {
        advance(1);
        continue;
      }
      // For bases 2 and 8 every decimal digit is picked up first, so `0b12` is an error at the `2`
      // and does not end as `0b1`. A letter outside the base ends the digits and may start a
      // suffix.
      bool digit = radix == 16 ? is_hex_digit(c) : is_ascii_digit(c);
      if (!digit) break;
      if (hex_value(c) >= radix) {
        return fail(String("invalid digit `") + c + "` for a base " +
                        decimal(radix) + " literal",
                    here());
      }
      any_digit = true;
      advance(1);
    }
    // Underscores are skipped without counting as digits, so `0x__` ends here as well as `0x`.
    if (!any_digit) return fail("no valid digits found for number", position);
    eat_suffix();
    push_literal(start, position);
    return true;
  }

  while (is_ascii_digit(peek()) || peek() == '_') advance(1);
  // `1.` is a float unless a second `.` or an identifier follows (`1..2`,
  // `1.max(2)`). Like the compiler, this does not look at what came before:
  // `t.0.1` is `t`, `.` and the float `0.1`, which the parser splits.
  if (peek() == '.' && peek(1) != '.' && !is_ident_start(peek_char(1))) {
    advance(1);
    if (is_ascii_digit(peek())) {
      while (is_ascii_digit(peek()) || peek() == '_') advance(1);
    }
  }
  if (peek() == 'e' || peek() == 'E') {
    // Looks ahead by offset and moves the cursor only once a digit is found. `1e+5` is taken
    // whole; in `1e+` the `e` becomes a suffix and the `+` a token of its own.
    std::size_t offset = 1;
    if (peek(offset) == '+' || peek(offset) == '-') ++offset;
    bool digit = false;
    std::size_t end = offset;
    while (is_ascii_digit(peek(end)) || peek(end) == '_') {
      digit = digit || is_ascii_digit(peek(end));
      ++end;
    }
    // Without a digit the `e` starts a suffix instead.
    if (digit) advance(end);
  }
  eat_suffix();
  push_literal(start, position);
  return true;
}

// `'a'` is a character and `'a` or `'ab` a lifetime. Just one character is read before the test
// for a quote, so `'ab'` counts as a lifetime too, and lex_quote refuses it on meeting the closing
// quote.
bool Lexer::quote_starts_lifetime(std::size_t offset) const {
  std::size_t size;
  char32_t c = peek_char(offset + 1, &size);
  if (size == 0 || !is_ident_start(c)) return false;
  return peek(offset + 1 + size) != '\'';
}

bool Lexer::lex_quote() {
  SourcePosition position = here();
  if (quote_starts_lifetime(0)) {
    push(make_punct('\'', Spacing::Joint, new_span(position)));
    advance(1);
    std::size_t name_start = pos_;
    while (!at_end()) {
      std::size_t size;
      char32_t c = peek_char(0, &size);
      if (!is_ident_continue(c)) break;
      advance(size);
    }
    if (peek() == '\'') {
      return fail("character literal may only contain one codepoint", position);
    }
    Token name;
    name.kind = TokenKind::Ident;
    // Exactly `'r#` with the start of a name behind it. Any other `#` after the name, as in
    // `'ab#`, is an unknown prefix from 2021 on.
    const bool raw_prefix = pos_ - name_start == 1 && src_[name_start] == 'r' &&
                            peek() == '#' && is_ident_start(peek_char(1));
    if (peek() == '#' && !raw_prefix && prefixes_reserved_) {
      return fail("unknown prefix `'" +
                      src_.substr(name_start, pos_ - name_start) + "`",
                  position);
    }
    // A raw lifetime, `'r#name`; before 2021 the lifetime `'r` and `#name`.
    if (raw_prefix && prefixes_reserved_) {
      advance(1);
      name_start = pos_;
      while (!at_end()) {
        std::size_t size;
        char32_t c = peek_char(0, &size);
        if (!is_ident_continue(c)) break;
        advance(size);
      }
      name.raw = true;
      if (!is_valid_ident(src_.substr(name_start, pos_ - name_start), true)) {
        return fail("`" + src_.substr(name_start, pos_ - name_start) +
                        "` cannot be a raw lifetime",
                    position);
      }
      if (peek() == '\'') {
        return fail("character literal may only contain one codepoint",
                    position);
      }
    }
    name.text = src_.substr(name_start, pos_ - name_start);
    // The compiler gives the name the whole lifetime's span, quote included.
    name.span = new_span(position);
    push(tarnvec::move(name));
    return true;
  }
  return lex_quoted(TextKind::Char, pos_, position);
}

// Checks one unescaped character, for ordinary and raw literals alike. Raw strings never go
// through lex_escape, so the NUL of a C string has to be caught here as well.
bool Lexer::check_plain_char(TextKind kind, char32_t c,
                             SourcePosition position) {
  // `\r\n` became `\n` before lexing, so every CR left is a bare one.
  if (c == '\r') return fail("bare CR not allowed in literal", position);
  if (is_byte_kind(kind) && c >= 0x80) {
    return fail("non-ASCII character in byte literal", position);
  }
  if (kind == TextKind::CString && c == 0) {
    return fail("null character in C string literal", position);
  }
  if ((kind == TextKind::Char || kind == TextKind::Byte) &&
      (c == '\n' || c == '\r' || c == '\t')) {
    return fail("character literal must escape newlines and tabs", position);
  }
  return true;
}

// The escape at the cursor (which is at `\`), for a literal of `kind`.
bool Lexer::lex_escape(TextKind kind) {
  // An escape is only checked and passed over, not decoded, since the literal keeps its source
  // text. Every failure leaves the cursor at the backslash.
  SourcePosition position = here();
  char c = peek(1);
  switch (c) {
    case 'n':
    case 'r':
    case 't':
    case '\\':
    case '\'':
    case '"':
      advance(2);
      return true;
    case '0':
      if (kind == TextKind::CString) {
        return fail("null character in C string literal", position);
      }
      advance(2);
      return true;
    case '\n':
      if (kind == TextKind::Char || kind == TextKind::Byte) break;
      advance(2);  // line continuation; the whitespace after is skipped
      return true;
    case 'x': {
      if (!is_hex_digit(peek(2)) || !is_hex_digit(peek(3))) {
        return fail("invalid `\\x` escape", position);
      }
      // `\x7F` gives 7 * 16 + 15 = 127, the largest value a character or string takes; the byte
      // kinds and C strings go up to 255.
      int value = hex_value(peek(2)) * 16 + hex_value(peek(3));
      bool ascii_only = kind == TextKind::Char || kind == TextKind::String;
      if (ascii_only && value > 0x7F) {
        return fail("`\\x` escape out of range: must be at most \\x7F",
                    position);
      }
      if (kind == TextKind::CString && value == 0) {
        return fail("null character in C string literal", position);
      }
      advance(4);
      return true;
    }
    case 'u': {
      if (is_byte_kind(kind)) {
        return fail("unicode escape in byte literal", position);
      }
      if (peek(2) != '{') return fail("invalid unicode escape", position);
      std::size_t offset = 3;
      std::uint32_t value = 0;
      int digits = 0;
      while (peek(offset) != '}') {
        char d = peek(offset);
        if (d == '_' && digits > 0) {
          ++offset;
          continue;
        }
        // With six digits at most, `value` stays below 2^24 and cannot overflow.
        if (!is_hex_digit(d) || digits == 6) {
          return fail("invalid unicode escape", position);
        }
        value = value * 16 + hex_value(d);
        ++digits;
        ++offset;
      }
      if (digits == 0 || value > 0x10FFFF ||
          (value >= 0xD800 && value <= 0xDFFF)) {
        return fail("invalid unicode escape", position);
      }
      if (kind == TextKind::CString && value == 0) {
        return fail("null character in C string literal", position);
      }
      advance(offset + 1);
      return true;
    }
    default:
      break;
  }
  return fail("unknown character escape", position);
}

// A quoted literal whose prefix (`b`, `c` or nothing) starts at `start`; the
// cursor is at the opening quote.
bool Lexer::lex_quoted(TextKind kind, std::size_t start,
                       SourcePosition position) {
  bool single = kind == TextKind::Char || kind == TextKind::Byte;
  char quote = single ? '\'' : '"';
  advance(1);
  std::size_t count = 0;
  while (true) {
    if (at_end() || (single && peek() == '\n')) {
      return fail(single ? "unterminated character literal"
                         : "unterminated string literal",
                  position);
    }
    char c = peek();
    // The closing quote is tested before the count, so one character and its quote pass, while
    // `'+-'` fails at the `-`.
    if (c == quote) break;
    if (single && count == 1) {
      return fail("character literal may only contain one codepoint", position);
    }
    if (c == '\\') {
      // An escape counts as one character whatever its length. An escaped quote is passed here, so
      // it cannot end the literal.
      if (!lex_escape(kind)) return false;
    } else {
      if (!check_plain_char(kind, peek_char(0), here())) return false;
      advance_char();
    }
    ++count;
  }
  if (single && count == 0) {
    // The cursor is at the closing quote, so one more `'` behind it means the source reads `'''`.
    return fail(peek(1) == '\'' ? "`'` in a character literal must be escaped"
                                : "empty character literal",
                position);
  }
  advance(1);
  eat_suffix();
  push_literal(start, position);
  return true;
}

// `r#"..."#`, `br"..."`, `cr##"..."##`: the cursor is after the prefix.
bool Lexer::lex_raw_string(TextKind kind, std::size_t start,
                           SourcePosition position) {
  std::size_t hashes = 0;
  while (peek() == '#') {
    ++hashes;
    advance(1);
  }
  if (peek() != '"') {
    return fail("raw string needs `\"` after its `#` marks", position);
  }
  if (hashes > kMaxRawStringHashes) {
    return fail("too many `#` marks in raw string", position);
  }
  advance(1);
  while (true) {
    if (at_end()) return fail("unterminated raw string", position);
    if (peek() == '"') {
      // In `r##"a"#b"##` the second quote has a run of 1, short of 2, and stays content. Counting
      // stops at `hashes`, so `#` marks beyond the closing ones are left for the main loop.
      std::size_t run = 0;
      while (run < hashes && peek(1 + run) == '#') ++run;
      if (run == hashes) {
        advance(1 + hashes);
        break;
      }
    }
    if (!check_plain_char(kind, peek_char(0), here())) return false;
    advance_char();
  }
  eat_suffix();
  push_literal(start, position);
  return true;
}

// Whether the token at `pos_ + offset` is punctuation: a comment start is
// not, and neither is a quote: for the compiler a lifetime is one token, so
// `&'a` has an alone `&`.
bool Lexer::next_is_punct_token(std::size_t offset) const {
  char c = peek(offset);
  if (at_end(offset) || !is_punct_char(c) || c == '\'') return false;
  if (c == '/' && (peek(offset + 1) == '/' || peek(offset + 1) == '*')) {
    return false;
  }
  return true;
}

// At a `#`: from 2024 on, `#"..."#` (any number of `#`) and `##` are
// reserved and refused.
bool Lexer::check_guarded_string() {
  if (!guarded_strings_reserved_ || peek() != '#') return true;
  // Counts the whole run before judging it, so `##"` gets the message about strings and not the
  // one about `##`.
  std::size_t hashes = 1;
  while (peek(hashes) == '#') ++hashes;
  if (peek(hashes) == '"') {
    return fail(
        "invalid string literal: `#\"...\"#` is reserved since the "
        "2024 edition",
        here());
  }
  if (hashes >= 2) {
    return fail(
        "reserved multi-hash token is forbidden: `##` is reserved "
        "since the 2024 edition",
        here());
  }
  return true;
}

bool Lexer::lex_punct() {
  SourcePosition position = here();
  char c = peek();
  // Looks one byte past the cursor: `==` before a space gives a joint `=` and an alone one.
  // Operators are not combined into one token here.
  Spacing spacing = next_is_punct_token(1) ? Spacing::Joint : Spacing::Alone;
  push(make_punct(c, spacing, new_span(position)));
  advance(1);
  return true;
}

// `\r\n` as `\n`. `dropped` (when given) receives, for each CR dropped, the
// offset in the result of the `\n` that followed it.
String normalize_newlines(Str source, Array<std::uint32_t>* dropped = nullptr) {
  String text;
  text.reserve(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') {
      // The length before the `\n` is appended is the offset that `\n` will have. The offsets come
      // out in rising order, which the binary search in restore_offsets needs.
      if (dropped) dropped->push_back(static_cast<std::uint32_t>(text.size()));
      continue;
    }
    text += source[i];
  }
  return text;
}

// Moves byte ranges from the normalized text back to the source: an offset
// past the `\n` of a dropped CR moves by one (a token ending right before
// the `\n` ends before the CR too).
void restore_offsets(const Array<std::uint32_t>& dropped,
                     Array<SourcePosition>& positions) {
  auto restore = [&](std::uint32_t offset) {
    // Counts the dropped CRs whose `\n` lies before `offset`. `a\r\nb` becomes `a\nb` with 1 as
    // its one dropped offset: offset 1 stays 1, and `b` at 2 moves to 3.
    std::size_t low = 0, high = dropped.size();
    while (low < high) {
      std::size_t mid = low + (high - low) / 2;
      if (dropped[mid] < offset) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    return offset + static_cast<std::uint32_t>(low);
  };
  // Entry 0 is the placeholder that lex puts in first and describes no token. Lines and columns
  // need no change, because a dropped CR was the last character of its line.
  for (std::size_t i = 1; i < positions.size(); ++i) {
    positions[i].offset = restore(positions[i].offset);
    positions[i].end = restore(positions[i].end);
  }
}

}  // namespace

bool lex(Str source, LexedSource& out, LexError& error, Edition edition) {
  out.tokens.clear();
  out.positions.clear();
  out.positions.push_back(SourcePosition{});
  // The compiler reads `\r\n` as `\n` before lexing.
  String normalized;
  Array<std::uint32_t> dropped;
  if (source.find("\r\n") != Str::npos) {
    normalized = normalize_newlines(source, &dropped);
    // `normalized` is declared outside this block because `source` refers to its text until the
    // lexer is done.
    source = normalized;
  }
  Lexer lexer(source, &out, false, kCallSite, edition);
  if (!lexer.run(out.tokens, error)) return false;
  // Has to wait for the run to end, since a group's end is written only when it closes.
  if (!dropped.empty()) restore_offsets(dropped, out.positions);
  return true;
}

// Gives every token `span` and records no positions. The edition is fixed at 2021, so `c"..."` is
// one token and an unknown prefix an error, while `##` is still allowed.
bool lex_with_span(Str source, SpanId span, TokenStream& out, LexError& error) {
  out.clear();
  String normalized;
  if (source.find("\r\n") != Str::npos) {
    normalized = normalize_newlines(source);
    source = normalized;
  }
  Lexer lexer(source, nullptr, true, span, Edition::Rust2021);
  return lexer.run(out, error);
}

// For text that is expected to lex: a failure throws through internal_error, so the caller has no
// error to check.
TokenStream lex_with_span(Str source, SpanId span) {
  TokenStream tokens;
  LexError error;
  if (!lex_with_span(source, span, tokens, error)) {
    internal_error("cannot lex template: " + error.message + " at line " +
                   decimal(error.position.line) + ", column " +
                   decimal(error.position.column));
  }
  return tokens;
}

}  // namespace tarnvec
