/*
 * Expands this crate's own attribute and derive macros in a token stream and copies other tokens
 * through. split_items cuts the stream into items; for each one Driver looks for an attribute
 * macro, then for derives, has the Expander produce the output and scans that output again one
 * level deeper. Items without such a macro are copied, with the bodies of inline modules expanded
 * in place. Errors that macro output carries as `compile_error!` calls are gathered, with their
 * string literals decoded, into the diagnostics list the caller supplies.
 */
#include "expand.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "syntax/unicode.h"

namespace tarnvec::tool {
namespace {

// Macro output is scanned again for further expansions, as the compiler
// does; this bounds a macro whose output invokes itself.
constexpr int kMaxExpansionDepth = 64;

// A match is exactly two tokens, because the brackets and their contents form one group token. The
// loops that step through attributes by 2 rely on this.
bool is_outer_attribute(const TokenStream& tokens, std::size_t i) {
  return i + 1 < tokens.size() && tokens[i].is_punct('#') &&
         tokens[i + 1].is_group(Delimiter::Bracket);
}

bool is_inner_attribute(const TokenStream& tokens, std::size_t i) {
  return i + 2 < tokens.size() && tokens[i].is_punct('#') &&
         tokens[i + 1].is_punct('!') &&
         tokens[i + 2].is_group(Delimiter::Bracket);
}

bool is_ident_at(const TokenStream& tokens, std::size_t i,
                 std::string_view name) {
  return i < tokens.size() && tokens[i].is_ident(name);
}

// Index just past a visibility (`pub`, `pub(crate)`, `pub(in a::b)`).
std::size_t skip_visibility(const TokenStream& tokens, std::size_t i) {
  if (!is_ident_at(tokens, i, "pub")) return i;
  ++i;
  if (i < tokens.size() && tokens[i].is_group(Delimiter::Parenthesis)) ++i;
  return i;
}

// Brace stops at a brace group outside `<...>` and Either at the first brace group, while
// Semicolon passes over brace groups. A `;` ends all three, so `struct A(u8);` is complete
// although its kind is Brace.
enum class ItemEnd { Brace, Semicolon, Either };

// How the item starting at `i` (after its attributes) ends: items with a
// body end at their first brace group, value items (`const`, `static`,
// `type`, `use`) only at `;`. Unknown tokens end at whichever comes first.
ItemEnd item_end_kind(const TokenStream& tokens, std::size_t i) {
  i = skip_visibility(tokens, i);
  while (i < tokens.size() && tokens[i].is_ident()) {
    const Token& word = tokens[i];
    // A raw identifier such as `r#struct` is a plain name, not a keyword, so it says nothing about
    // how the item ends.
    if (word.raw) return ItemEnd::Either;
    std::string_view w = word.text;
    if (w == "struct" || w == "enum" || w == "fn" || w == "impl" ||
        w == "mod" || w == "trait") {
      return ItemEnd::Brace;
    }
    if (w == "union") {
      // `union` is a keyword only by context: followed by a name it declares a type, otherwise it
      // may be an ordinary identifier.
      return i + 1 < tokens.size() && tokens[i + 1].is_ident()
                 ? ItemEnd::Brace
                 : ItemEnd::Either;
    }
    if (w == "static" || w == "type" || w == "use") return ItemEnd::Semicolon;
    if (w == "const") {
      // `const fn`, `const unsafe fn` have a body; `const X: T = ...;` not.
      const bool qualifier = is_ident_at(tokens, i + 1, "fn") ||
                             is_ident_at(tokens, i + 1, "unsafe") ||
                             is_ident_at(tokens, i + 1, "async") ||
                             is_ident_at(tokens, i + 1, "extern");
      if (!qualifier) return ItemEnd::Semicolon;
      // Steps over `const` so that the next round judges the word after it: `const unsafe fn` goes
      // through `unsafe` to `fn` and yields Brace.
      ++i;
      continue;
    }
    if (w == "extern") {
      if (is_ident_at(tokens, i + 1, "crate")) return ItemEnd::Semicolon;
      ++i;
      if (i < tokens.size() && tokens[i].is_literal()) ++i;  // the ABI
      if (i < tokens.size() && tokens[i].is_group(Delimiter::Brace)) {
        return ItemEnd::Brace;  // an extern block
      }
      // What follows the ABI decides: for `extern "C" fn f() {}` the next round sees `fn`.
      continue;
    }
    if (w == "unsafe" || w == "async" || w == "default" || w == "auto") {
      ++i;
      continue;
    }
    // Macro calls land here: `macro_rules! m { ... }` ends at its braces, `m!(...);` at the
    // semicolon.
    return ItemEnd::Either;
  }
  return ItemEnd::Either;
}

// Index just past the item whose non-attribute part starts at `start`.
std::size_t find_item_end(const TokenStream& tokens, std::size_t start) {
  const ItemEnd kind = item_end_kind(tokens, start);
  // Brace groups inside `<...>` of an item header are const arguments. Only
  // headers of known items are read that way, so a stray `<` in unknown
  // tokens cannot hide the items after them.
  int angle_depth = 0;
  for (std::size_t j = start; j < tokens.size(); ++j) {
    const Token& t = tokens[j];
    // Semicolons inside groups are not seen here, since a group is a single token: the one in
    // `[u8; 3]` does not end the item.
    if (t.is_punct(';')) return j + 1;
    if (kind == ItemEnd::Semicolon) continue;
    if (kind == ItemEnd::Brace && t.is_punct('<')) {
      ++angle_depth;
    } else if (kind == ItemEnd::Brace && t.is_punct('>') && angle_depth > 0) {
      // The `>` of `->` or `=>` closes nothing. In `impl<F: Fn() -> u8> A<F> { ... }` the depth
      // goes to 1, stays there at the arrow, drops to 0 at the next `>`, and is 0 again at the
      // body. Counting the arrow would lower the depth too early.
      const bool arrow =
          j > start && tokens[j - 1].spacing == Spacing::Joint &&
          (tokens[j - 1].is_punct('-') || tokens[j - 1].is_punct('='));
      if (!arrow) --angle_depth;
    } else if (t.is_group(Delimiter::Brace) && angle_depth == 0) {
      return j + 1;
    }
  }
  // An item without a terminator takes the rest of the stream, so no token is dropped.
  return tokens.size();
}

// The identifiers of an attribute path at the start of `tokens`
// (`a`, `a::b`, `::a::b`); `next` receives the index after it.
bool read_path(const TokenStream& tokens, std::vector<const Token*>& path,
               std::size_t& next) {
  // The pointers put in `path` refer into `tokens`, which must outlive them. On success `path`
  // holds at least one identifier, so callers may use `back()`; on failure it may hold part of a
  // path. For `a::make_ule(X)` `next` becomes 4, because `::` is two tokens.
  std::size_t i = 0;
  auto colons = [&](std::size_t at) {
    return at + 1 < tokens.size() && tokens[at].is_punct(':') &&
           tokens[at].spacing == Spacing::Joint && tokens[at + 1].is_punct(':');
  };
  if (colons(i)) i += 2;
  while (true) {
    if (i >= tokens.size() || !tokens[i].is_ident()) return false;
    path.push_back(&tokens[i]);
    ++i;
    if (!colons(i)) break;
    i += 2;
  }
  next = i;
  return true;
}

Token punct_token(char c) {
  Token t;
  t.kind = TokenKind::Punct;
  t.text = std::string(1, c);
  return t;
}

// True for a list element that names one of this crate's derives.
std::optional<MacroKind> derive_name(const TokenStream& element) {
  // Any leading path is accepted, so `ULE` and `a::ULE` both match. An element with other tokens,
  // such as a group, is left for the compiler.
  if (element.empty()) return std::nullopt;
  for (const Token& t : element) {
    if (!t.is_ident() && !t.is_punct(':')) return std::nullopt;
  }
  const Token& last = element.back();
  if (last.is_ident("ULE")) return MacroKind::Ule;
  if (last.is_ident("VarULE")) return MacroKind::VarUle;
  return std::nullopt;
}

// Carries the expander and the diagnostics list through the recursion. expand_stream and invoke
// call each other: each macro's output goes back through expand_stream with a depth one higher,
// while module bodies keep the depth of the stream around them.
class Driver {
 public:
  Driver(Expander& expander, std::vector<Diagnostic>& diagnostics)
      : expander_(expander), diagnostics_(diagnostics) {}

  void expand_stream(const TokenStream& tokens, SpanId call_site, int depth,
                     TokenStream& out) {
    for (const ItemRange& item : split_items(tokens)) {
      expand_item(tokens, item, call_site, depth, out);
    }
  }

  // Appends the expansion of `item` when it carries one of this crate's
  // macros; returns false (and appends nothing) otherwise.
  bool expand_macros(const TokenStream& tokens, const ItemRange& item,
                     SpanId call_site, int depth, TokenStream& out) {
    // Attribute macros first: the first one gets the item without itself.
    for (std::size_t a = item.begin; a < item.body; a += 2) {
      // Fresh for each attribute, since macro_attribute leaves it untouched when it finds no
      // macro.
      TokenStream args;
      const auto kind = macro_attribute(tokens[a], tokens[a + 1], args);
      if (!kind) continue;
      TokenStream input;
      // Drops just the two tokens of this attribute. Other attributes, including derives written
      // before it, stay in the input, so if the macro puts them in its output the new scan handles
      // them.
      for (std::size_t i = item.begin; i < item.end; ++i) {
        if (i != a && i != a + 1) input.push_back(tokens[i]);
      }
      invoke(*kind, args, input, site(tokens[a].span, call_site), depth, out);
      return true;
    }

    // Two versions of the item are built. `printed` is what stays in the output, with this crate's
    // names taken out of its derive lists; `derive_input` is what the derives receive, with the
    // derive attributes left out entirely.
    TokenStream printed;
    TokenStream derive_input;
    std::vector<DeriveCall> calls;
    for (std::size_t a = item.begin; a < item.body; a += 2) {
      DeriveRewrite rewrite = rewrite_derive(tokens[a], tokens[a + 1]);
      if (!rewrite.is_derive) {
        printed.push_back(tokens[a]);
        printed.push_back(tokens[a + 1]);
        derive_input.push_back(tokens[a]);
        derive_input.push_back(tokens[a + 1]);
        continue;
      }
      if (rewrite.keep) append(printed, std::move(rewrite.attribute));
      calls.insert(calls.end(), rewrite.calls.begin(), rewrite.calls.end());
    }
    // Without a derive of this crate both copies are dropped and the caller copies the item from
    // the original tokens.
    if (!calls.empty()) {
      for (std::size_t i = item.body; i < item.end; ++i) {
        printed.push_back(tokens[i]);
        derive_input.push_back(tokens[i]);
      }
      // The item goes out first and what its derives generate follows, in the order they were
      // listed. Each call gets the same input, not the output of the one before.
      append(out, std::move(printed));
      for (const DeriveCall& call : calls) {
        invoke(call.kind, {}, derive_input, site(call.name_span, call_site),
               depth, out);
      }
      return true;
    }
    return false;
  }

 private:
  void expand_item(const TokenStream& tokens, const ItemRange& item,
                   SpanId call_site, int depth, TokenStream& out) {
    if (expand_macros(tokens, item, call_site, depth, out)) return;
    // When there is no inline module this is the largest size_t value, which no index equals, so
    // the loop copies every token.
    const std::size_t module_body = inline_module_body(tokens, item);
    for (std::size_t i = item.begin; i < item.end; ++i) {
      if (i != module_body) {
        out.push_back(tokens[i]);
        continue;
      }
      Token group = tokens[i];
      TokenStream children;
      expand_stream(group.children, call_site, depth, children);
      group.children = std::move(children);
      out.push_back(std::move(group));
    }
  }

  // Tokens without a source position of their own carry kCallSite. Taking the enclosing site
  // instead makes an error in nested macro output point at the nearest invocation that has a
  // position.
  static SpanId site(SpanId own, SpanId enclosing) {
    return own != kCallSite ? own : enclosing;
  }

  void invoke(MacroKind kind, const TokenStream& args, const TokenStream& input,
              SpanId call_site, int depth, TokenStream& out) {
    // Depth starts at 0, so 64 nested invocations run and the next one is reported. Its input is
    // written out unexpanded, which ends the recursion.
    if (depth >= kMaxExpansionDepth) {
      diagnostics_.push_back(
          {call_site, "recursion limit reached while expanding this macro"});
      append(out, input);
      return;
    }
    TokenStream output = expander_.expand(kind, args, input);
    // Errors are collected before the new scan, and the search does not change `output`, so the
    // `compile_error!` calls take part in that scan too.
    for (Diagnostic& d : find_compile_errors(output, call_site)) {
      diagnostics_.push_back(std::move(d));
    }
    expand_stream(output, call_site, depth + 1, out);
  }

  // Both are references: the caller's objects must outlive the Driver.
  Expander& expander_;
  std::vector<Diagnostic>& diagnostics_;
};

// Searches depth first, so diagnostics come in token order, at any nesting level of groups.
void collect_compile_errors(const TokenStream& tokens, SpanId call_site,
                            std::vector<Diagnostic>& found) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.is_group()) {
      collect_compile_errors(t.children, call_site, found);
      continue;
    }
    if (!t.is_ident("compile_error") || i + 2 >= tokens.size() ||
        !tokens[i + 1].is_punct('!') || !tokens[i + 2].is_group()) {
      continue;
    }
    const TokenStream& args = tokens[i + 2].children;
    // A call whose argument is not exactly one literal is not reported, and the loop goes on to
    // search its argument group as well.
    if (args.size() != 1 || !args[0].is_literal()) continue;
    // A literal that cannot be decoded, such as a byte string, is reported as its source text, so
    // the error is not lost.
    auto message = unescape_string_literal(args[0].text);
    found.push_back({t.span != kCallSite ? t.span : call_site,
                     message ? *message : std::string(args[0].text)});
    // With the loop's own increment this moves past `!` and the argument group.
    i += 2;
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::size_t inline_module_body(const TokenStream& tokens,
                               const ItemRange& item) {
  std::size_t i = skip_visibility(tokens, item.body);
  if (is_ident_at(tokens, i, "unsafe")) ++i;
  // The exact length both rules out longer forms and keeps the three reads in range. `mod a;` is
  // three tokens as well, but its last one is not a brace group.
  if (i + 3 == item.end && tokens[i].is_ident("mod") &&
      tokens[i + 1].is_ident() && tokens[i + 2].is_group(Delimiter::Brace)) {
    return i + 2;
  }
  return static_cast<std::size_t>(-1);
}

// The ranges are contiguous and cover the whole stream: begin to body holds the outer attributes,
// body to end the item itself. Each round advances by at least one token, so the loop ends.
std::vector<ItemRange> split_items(const TokenStream& tokens) {
  std::vector<ItemRange> items;
  std::size_t i = 0;
  while (i < tokens.size()) {
    ItemRange item;
    item.begin = i;
    if (is_inner_attribute(tokens, i)) {
      // An inner attribute becomes an item of its own with begin equal to body, so the macro and
      // derive loops have nothing to visit and it is copied as it stands.
      item.body = i;
      item.end = i + 3;
      i = item.end;
      items.push_back(item);
      continue;
    }
    while (is_outer_attribute(tokens, i)) i += 2;
    item.body = i;
    // If attributes run to the end of the stream, body and end are both its size and the item has
    // an empty body.
    item.end = find_item_end(tokens, i);
    i = item.end;
    items.push_back(item);
  }
  return items;
}

std::optional<MacroKind> macro_attribute(const Token& pound,
                                         const Token& brackets,
                                         TokenStream& args) {
  if (!pound.is_punct('#') || !brackets.is_group(Delimiter::Bracket)) {
    return std::nullopt;
  }
  const TokenStream& inner = brackets.children;
  std::vector<const Token*> path;
  std::size_t next = 0;
  if (!read_path(inner, path, next)) return std::nullopt;
  std::optional<MacroKind> kind;
  if (path.back()->is_ident("make_ule")) kind = MacroKind::MakeUle;
  if (path.back()->is_ident("make_varule")) kind = MacroKind::MakeVarUle;
  if (!kind) return std::nullopt;
  // The bare `#[make_ule]` form counts as a call with no arguments.
  if (next == inner.size()) {
    args.clear();
    return kind;
  }
  // `#[make_ule = ...]` is not a macro call; it is left alone.
  if (next + 1 != inner.size() || !inner[next].is_group() ||
      inner[next].delimiter == Delimiter::None) {
    return std::nullopt;
  }
  // `args` is written only on success. Parentheses, brackets and braces are all accepted around
  // the arguments.
  args = inner[next].children;
  return kind;
}

DeriveRewrite rewrite_derive(const Token& pound, const Token& brackets) {
  DeriveRewrite result;
  // Starts as an unchanged copy, so each early return hands back the attribute as written.
  result.attribute = {pound, brackets};
  if (!pound.is_punct('#') || !brackets.is_group(Delimiter::Bracket)) {
    return result;
  }
  const TokenStream& inner = brackets.children;
  std::vector<const Token*> path;
  std::size_t next = 0;
  if (!read_path(inner, path, next) || !path.back()->is_ident("derive") ||
      next + 1 != inner.size() ||
      !inner[next].is_group(Delimiter::Parenthesis)) {
    return result;
  }
  result.is_derive = true;

  const TokenStream& list = inner[next].children;
  TokenStream kept;
  TokenStream element;
  // Closes one list element: a derive of this crate becomes a call, another one is kept with a
  // comma put before it unless it is the first. `derive(Clone, ULE, Copy)` gives one call and
  // keeps `Clone, Copy`. Empty elements are ignored, so a trailing comma does no harm.
  auto finish_element = [&] {
    if (const auto kind = derive_name(element)) {
      result.calls.push_back({*kind, element.back().span});
    } else if (!element.empty()) {
      if (!kept.empty()) kept.push_back(punct_token(','));
      append(kept, std::move(element));
    }
    // Also brings `element` back to a known empty state after it was moved from.
    element.clear();
  };
  for (const Token& t : list) {
    if (t.is_punct(',')) {
      finish_element();
    } else {
      element.push_back(t);
    }
  }
  // The last element has no comma after it and would be lost without this call.
  finish_element();
  if (result.calls.empty()) return result;  // nothing of ours: unchanged

  // `derive(ULE)` leaves nothing, and the caller then drops the attribute rather than print an
  // empty list.
  result.keep = !kept.empty();
  Token new_list = inner[next];
  new_list.children = std::move(kept);
  Token new_brackets = brackets;
  // Keeps the path as written, for example `::core::derive`, and replaces just the list.
  new_brackets.children = TokenStream(inner.begin(), inner.begin() + next);
  new_brackets.children.push_back(std::move(new_list));
  result.attribute = {pound, std::move(new_brackets)};
  return result;
}

TokenStream expand_items(const TokenStream& tokens, Expander& expander,
                         std::vector<Diagnostic>& diagnostics) {
  TokenStream out;
  Driver(expander, diagnostics).expand_stream(tokens, kCallSite, 0, out);
  return out;
}

// Handles a single item for callers that walk the stream themselves. On false `out` is unchanged
// and copying the item, or descending into a module body, is up to the caller.
bool expand_macro_item(const TokenStream& tokens, const ItemRange& item,
                       Expander& expander, std::vector<Diagnostic>& diagnostics,
                       TokenStream& out) {
  return Driver(expander, diagnostics)
      .expand_macros(tokens, item, kCallSite, 0, out);
}

std::vector<Diagnostic> find_compile_errors(const TokenStream& tokens,
                                            SpanId call_site) {
  std::vector<Diagnostic> found;
  collect_compile_errors(tokens, call_site, found);
  return found;
}

// Takes the literal as it stands in the source, quotes included, and returns its value, or nullopt
// for anything but a well-formed plain or raw string. A suffix after the closing quote also gives
// nullopt.
std::optional<std::string> unescape_string_literal(std::string_view text) {
  if (!text.empty() && text[0] == 'r') {
    // Counts from index 1, past the `r`, so the count is one too high until the subtraction below.
    // For `r#"a"#` it stops at 2, which leaves one hash and the opening quote at index 2.
    std::size_t hashes = 1;
    while (hashes < text.size() && text[hashes] == '#') ++hashes;
    hashes -= 1;
    const std::size_t open = 1 + hashes;
    if (open >= text.size() || text[open] != '"') return std::nullopt;
    const std::string_view closing_hashes = text.substr(1, hashes);
    // The length is tested first so that the subtractions cannot wrap and one quote cannot serve
    // as both ends: `r"` has 2 characters but needs 3.
    if (text.size() < open + 2 + hashes ||
        text.substr(text.size() - hashes) != closing_hashes ||
        text[text.size() - hashes - 1] != '"') {
      return std::nullopt;
    }
    return std::string(text.substr(open + 1, text.size() - hashes - open - 2));
  }
  // Two characters are the minimum, or a lone quote would pass as both the opening and the closing
  // one.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
    return std::nullopt;
  }
  const std::string_view body = text.substr(1, text.size() - 2);
  String out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash at the end of the body means that the final quote was escaped and the string
    // never closed.
    if (++i >= body.size()) return std::nullopt;
    switch (body[i]) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '\\':
        out += '\\';
        break;
      case '0':
        out += '\0';
        break;
      case '\'':
        out += '\'';
        break;
      case '"':
        out += '"';
        break;
      case 'x': {
        if (i + 2 >= body.size()) return std::nullopt;
        const int hi = hex_value(body[i + 1]);
        const int lo = hex_value(body[i + 2]);
        // Rust limits `\x` in a string to 7F, so the first digit is at most 7 and the result is
        // one ASCII byte: `\x41` gives 4 * 16 + 1 = 65, the letter A.
        if (hi < 0 || lo < 0 || hi > 7) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      case 'u': {
        if (i + 1 >= body.size() || body[i + 1] != '{') return std::nullopt;
        std::uint32_t value = 0;
        std::size_t j = i + 2;
        int digits = 0;
        for (; j < body.size() && body[j] != '}'; ++j) {
          if (body[j] == '_') continue;
          const int h = hex_value(body[j]);
          // Underscores are skipped and do not count as digits. Six hex digits fit in 24 bits, so
          // `value` cannot overflow before the range check.
          if (h < 0 || ++digits > 6) return std::nullopt;
          value = value * 16 + static_cast<std::uint32_t>(h);
        }
        // Rejects a missing brace, an empty escape, and values that are not Unicode scalar values:
        // those above 10FFFF and the surrogates.
        if (j >= body.size() || digits == 0 || value > 0x10FFFF ||
            (value >= 0xD800 && value <= 0xDFFF)) {
          return std::nullopt;
        }
        append_utf8(out, static_cast<char32_t>(value));
        // Leaves the index on the closing brace, which the loop's increment then passes.
        i = j;
        break;
      }
      case '\n': {
        // A line continuation drops the newline and the following blanks.
        while (i + 1 < body.size() &&
               (body[i + 1] == ' ' || body[i + 1] == '\t' ||
                body[i + 1] == '\n' || body[i + 1] == '\r')) {
          // Stops on the last blank, so a backslash at a line end followed by an indented `b`
          // yields just the `b`.
          ++i;
        }
        break;
      }
      // An unknown escape fails the whole literal instead of being copied through.
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace tarnvec::tool
