#include "syntax/token.h"

#include <cstddef>
#include <utility>

#include "syntax/error.h"
#include "syntax/unicode.h"

namespace tarnvec {
namespace {

constexpr std::string_view kKeywords[] = {
    "as",     "break",  "const",    "continue", "crate",  "else",    "enum",
    "extern", "false",  "fn",       "for",      "if",     "impl",    "in",
    "let",    "loop",   "match",    "mod",      "move",   "mut",     "pub",
    "ref",    "return", "self",     "Self",     "static", "struct",  "super",
    "trait",  "true",   "type",     "unsafe",   "use",    "where",   "while",
    "async",  "await",  "dyn",      "abstract", "become", "box",     "do",
    "final",  "macro",  "override", "priv",     "typeof", "unsized", "virtual",
    "yield",  "try",
};

void append_hex(std::string& out, std::uint32_t value) {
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

bool is_keyword(std::string_view word) {
  for (std::string_view keyword : kKeywords) {
    if (keyword == word) return true;
  }
  return false;
}

bool is_valid_ident(std::string_view text, bool raw) {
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

Token make_ident(std::string_view text, SpanId span) {
  if (!is_valid_ident(text, false)) {
    internal_error("invalid identifier `" + std::string(text) + "`");
  }
  Token token;
  token.kind = TokenKind::Ident;
  token.span = span;
  token.text = text;
  return token;
}

Token make_punct(char c, Spacing spacing, SpanId span) {
  Token token;
  token.kind = TokenKind::Punct;
  token.span = span;
  token.text = std::string(1, c);
  token.spacing = spacing;
  return token;
}

Token make_literal(std::string text, SpanId span) {
  Token token;
  token.kind = TokenKind::Literal;
  token.span = span;
  token.text = std::move(text);
  return token;
}

Token make_group(Delimiter d, TokenStream children, SpanId span) {
  Token token;
  token.kind = TokenKind::Group;
  token.span = span;
  token.delimiter = d;
  token.children = std::move(children);
  return token;
}

Token make_string_literal(std::string_view value, SpanId span) {
  std::string text;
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
  return make_literal(std::move(text), span);
}

Token make_int_literal(std::uint64_t value, std::string_view suffix,
                       SpanId span) {
  char buffer[24];
  int count = 0;
  do {
    buffer[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::string text;
  text.reserve(count + suffix.size());
  while (count > 0) text += buffer[--count];
  text += suffix;
  return make_literal(std::move(text), span);
}

void append(TokenStream& out, const TokenStream& more) {
  out.insert(out.end(), more.begin(), more.end());
}

void append(TokenStream& out, TokenStream&& more) {
  if (out.empty()) {
    out = std::move(more);
    return;
  }
  out.reserve(out.size() + more.size());
  for (Token& token : more) out.push_back(std::move(token));
  more.clear();
}

bool same_tokens(const TokenStream& a, const TokenStream& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Token& x = a[i];
    const Token& y = b[i];
    if (x.kind != y.kind || x.span != y.span) return false;
    switch (x.kind) {
      case TokenKind::Ident:
        if (x.text != y.text || x.raw != y.raw) return false;
        break;
      case TokenKind::Punct:
        if (x.text != y.text || x.spacing != y.spacing) return false;
        break;
      case TokenKind::Literal:
        if (x.text != y.text) return false;
        break;
      case TokenKind::Group:
        if (x.delimiter != y.delimiter || !same_tokens(x.children, y.children))
          return false;
        break;
    }
  }
  return true;
}

}  // namespace tarnvec
