// `#[tarnvec(crate = "path::to::tarnvec")]`: where generated code finds the
// runtime when the crate depends on it under another name or through a
// re-export. Generated code names the runtime as `::tarnvec`; with the
// option, every such path that the expansion wrote (call-site span) starts
// with the given path instead. Paths the user wrote keep their spans and are
// never touched.
#include <cstddef>

#include "syntax/lexer.h"
#include "syntax/moves.h"
#include "syntax/parse.h"
#include "syntax/str.h"
#include "utils.h"

namespace tarnvec::utils {
namespace {

constexpr const char* kMalformed =
    "#[tarnvec(..)] takes the runtime's path as a string: "
    "#[tarnvec(crate = \"path::to::tarnvec\")]";
constexpr const char* kNotAPath =
    "#[tarnvec(crate = \"..\")] needs a path such as \"path::to::tarnvec\" "
    "or \"::renamed\", without generic arguments";
constexpr const char* kMisplaced =
    "#[tarnvec(crate = \"..\")] belongs on the item, not on a field or "
    "variant";
constexpr const char* kRepeated =
    "#[tarnvec(crate = \"..\")] is given more than once: keep one";

// The contents of a plain or raw string literal's text, escapes as written:
// no path needs one, and a backslash then fails to read as a path.
Optional<Str> string_contents(Str text) {
  std::size_t hashes = 0;
  std::size_t start = 0;
  if (text.starts_with("r")) {
    start = 1;
    while (start < text.size() && text[start] == '#') ++start;
    hashes = start - 1;
  }
  if (start >= text.size() || text[start] != '"') return kNone;
  ++start;
  if (text.size() < start + 1 + hashes) return kNone;
  std::size_t end = text.size() - hashes - 1;
  if (end < start || text[end] != '"') return kNone;
  for (std::size_t i = end + 1; i < text.size(); ++i) {
    if (text[i] != '#') return kNone;  // a suffix
  }
  return text.substr(start, end - start);
}

bool is_path_separator(const TokenStream& tokens, std::size_t i) {
  return i + 1 < tokens.size() && tokens[i].is_punct(':') &&
         tokens[i].spacing == Spacing::Joint && tokens[i + 1].is_punct(':');
}

// A segment: any identifier but a keyword, or one of the path keywords.
bool is_segment(const Token& token) {
  if (!token.is_ident()) return false;
  if (token.raw) return true;
  Str text = token.text.view();
  return !is_keyword(text) || text == "crate" || text == "self" ||
         text == "super";
}

// `a::b`, `::a::b`, `crate::a`: identifiers joined by `::`.
bool is_simple_path(const TokenStream& tokens) {
  std::size_t i = 0;
  if (is_path_separator(tokens, 0)) i = 2;
  while (true) {
    if (i >= tokens.size() || !is_segment(tokens[i])) return false;
    ++i;
    if (i == tokens.size()) return true;
    if (!is_path_separator(tokens, i)) return false;
    i += 2;
  }
}

// One `crate = "..."` entry of the option's list.
Expected<TokenStream> read_entry(const TokenStream& entry, SpanRange attr) {
  if (entry.size() < 3 || !entry[0].is_ident("crate") ||
      !entry[1].is_punct('=')) {
    return Error{kMalformed, attr};
  }
  TokenStream value(entry.begin() + 2, entry.end());
  Optional<String> text = parse_single_literal(value);
  Optional<Str> contents;
  if (text) contents = string_contents(text->view());
  if (!contents) return Error{kMalformed, span_of(value)};

  // The path's tokens point at the string, where the compiler then reports
  // a path that names nothing.
  SpanId span = span_of(value).first;
  TokenStream path;
  LexError lex_error;
  if (!lex_with_span(*contents, span, path, lex_error) ||
      !is_simple_path(path)) {
    return Error{kNotAPath, span_of(value)};
  }
  return path;
}

// Splits `tokens` at its top-level commas; a trailing comma ends nothing.
Array<TokenStream> split_entries(const TokenStream& tokens) {
  Array<TokenStream> entries(1);
  for (const Token& token : tokens) {
    if (token.is_punct(',')) {
      entries.emplace_back();
    } else {
      entries.back().push_back(token);
    }
  }
  if (entries.back().empty()) entries.pop_back();
  return entries;
}

bool is_runtime_root(const TokenStream& tokens, std::size_t i) {
  return i + 3 < tokens.size() && tokens[i].span == kCallSite &&
         tokens[i + 1].span == kCallSite && is_path_separator(tokens, i) &&
         tokens[i + 2].is_ident("tarnvec") && tokens[i + 2].span == kCallSite &&
         tokens[i + 3].is_punct(':') && tokens[i + 3].span == kCallSite;
}

// Fills `out` with `tokens` rewritten and returns true when `tokens` holds
// a root at any depth; returns false, leaving `out` alone, when it holds
// none, so that an unchanged group keeps sharing its tokens. The tokens
// between changes are copied in runs.
bool rewrite_roots(const TokenStream& tokens, const TokenStream& path,
                   TokenStream& out) {
  bool changed = false;
  std::size_t run = 0;  // the first token not yet copied to `out`
  auto flush = [&](std::size_t end) {
    if (!changed) {
      // Room for every token and a few paths, claimed once.
      out.reserve(tokens.size() + 4 * path.size());
      changed = true;
    }
    out.insert(out.end(), tokens.begin() + run, tokens.begin() + end);
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (is_runtime_root(tokens, i)) {
      flush(i);
      // `<::tarnvec` lexed `<` as joint with the `:` that goes away.
      if (!out.empty() && out.back().kind == TokenKind::Punct &&
          !path.front().is_punct(':')) {
        out.back().spacing = Spacing::Alone;
      }
      append(out, path);
      i += 2;
      run = i + 1;
      continue;
    }
    if (tokens[i].is_group()) {
      TokenStream children;
      if (rewrite_roots(tokens[i].children, path, children)) {
        flush(i);
        Token group = tokens[i];
        group.children = tarnvec::move(children);
        out.push_back(tarnvec::move(group));
        run = i + 1;
      }
    }
  }
  if (changed) flush(tokens.size());
  return changed;
}

}  // namespace

Expected<Optional<TokenStream>> extract_runtime_path(Array<Attribute>& attrs) {
  Optional<TokenStream> path;
  Optional<Error> error;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < attrs.size(); ++i) {
    Attribute& attr = attrs[i];
    if (!attr.path_is("tarnvec") || attr.leading_colon) {
      if (kept != i) attrs[kept] = tarnvec::move(attr);
      ++kept;
      continue;
    }
    if (error) continue;  // the first error is the one reported
    Array<TokenStream> entries;
    if (attr.style == Attribute::Style::List &&
        attr.list_delimiter == Delimiter::Parenthesis) {
      entries = split_entries(look_through(attr.args));
    }
    if (entries.empty()) error = Error{kMalformed, attr.span};
    for (const TokenStream& entry : entries) {
      if (error) break;
      if (path) {
        error = Error{kRepeated, span_of(entry)};
        break;
      }
      Expected<TokenStream> read = read_entry(entry, attr.span);
      if (read) {
        path = tarnvec::move(*read);
      } else {
        error = read.error();
      }
    }
  }
  attrs.resize(kept);
  if (error) return tarnvec::move(*error);
  return path;
}

Optional<Error> find_misplaced_runtime_path(const DeriveInput& input) {
  auto check = [](const Array<Attribute>& attrs) -> Optional<Error> {
    for (const Attribute& attr : attrs) {
      if (attr.path_is("tarnvec") && !attr.leading_colon) {
        return Error{kMisplaced, attr.span};
      }
    }
    return kNone;
  };
  for (const Field& field : input.fields.fields) {
    if (Optional<Error> error = check(field.attrs)) return error;
  }
  for (const Variant& variant : input.variants) {
    if (Optional<Error> error = check(variant.attrs)) return error;
    for (const Field& field : variant.fields.fields) {
      if (Optional<Error> error = check(field.attrs)) return error;
    }
  }
  return kNone;
}

TokenStream with_runtime_path(const TokenStream& tokens,
                              const TokenStream& path) {
  TokenStream out;
  if (!rewrite_roots(tokens, path, out)) return tokens;
  return out;
}

}  // namespace tarnvec::utils
