#include "splice.h"

#include "syntax/printer.h"

namespace tarnvec::tool {
namespace {

bool has_macro_attribute(const TokenStream& tokens, const ItemRange& item) {
  for (std::size_t a = item.begin; a < item.body; a += 2) {
    TokenStream args;
    if (macro_attribute(tokens[a], tokens[a + 1], args)) return true;
  }
  return false;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' ||
         c == '\v';
}

bool only_blanks(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r') return false;
  }
  return true;
}

// The source of an item whose derive list names this crate's derives, as
// the compiler leaves it: the item's own bytes, with each such `#[derive]`
// rewritten, or taken out with its line when nothing is left in it. Returns
// the number of tokens the item has that way.
std::size_t kept_derive_item(std::string_view source, const TokenStream& tokens,
                             const ItemRange& item, const LexedSource& lexed,
                             std::string& kept) {
  std::size_t count = item.end - item.body;
  std::size_t copied = lexed.positions[tokens[item.begin].span].offset;
  const std::size_t item_end = lexed.positions[tokens[item.end - 1].span].end;
  for (std::size_t a = item.begin; a < item.body; a += 2) {
    const DeriveRewrite rewrite = rewrite_derive(tokens[a], tokens[a + 1]);
    if (rewrite.keep) count += 2;
    if (!rewrite.is_derive || rewrite.calls.empty()) continue;
    std::size_t begin = lexed.positions[tokens[a].span].offset;
    std::size_t end = lexed.positions[tokens[a + 1].span].end;
    if (rewrite.keep) {
      kept.append(source.substr(copied, begin - copied));
      kept += to_source(rewrite.attribute);
      while (!kept.empty() && kept.back() == '\n') kept.pop_back();
      copied = end;
      continue;
    }
    // Alone on its line: the line goes with it, and the next line's
    // indentation, so that what follows takes the attribute's place.
    std::size_t line_start = begin;
    while (line_start > 0 && source[line_start - 1] != '\n') --line_start;
    const std::size_t line_end = source.find('\n', end);
    if (line_end != std::string_view::npos && line_end < item_end &&
        only_blanks(source.substr(line_start, begin - line_start)) &&
        only_blanks(source.substr(end, line_end - end))) {
      end = line_end + 1;
      while (end < item_end && (source[end] == ' ' || source[end] == '\t')) {
        ++end;
      }
    }
    kept.append(source.substr(copied, begin - copied));
    copied = end;
  }
  kept.append(source.substr(copied, item_end - copied));
  return count;
}

void expand_stream(std::string_view source, const TokenStream& tokens,
                   const LexedSource& lexed, Expander& expander,
                   std::vector<Diagnostic>& diagnostics,
                   std::vector<SourceExpansion>& found) {
  for (const ItemRange& item : split_items(tokens)) {
    if (item.begin == item.end) continue;
    TokenStream out;
    if (expand_macro_item(tokens, item, expander, diagnostics, out)) {
      SourceExpansion expansion;
      expansion.begin = lexed.positions[tokens[item.begin].span].offset;
      expansion.end = lexed.positions[tokens[item.end - 1].span].end;
      if (has_macro_attribute(tokens, item)) {
        expansion.tokens = std::move(out);
      } else {
        // Derives: the item stays as written, the output follows it.
        const std::size_t count =
            kept_derive_item(source, tokens, item, lexed, expansion.kept_item);
        expansion.tokens = TokenStream(out.begin() + count, out.end());
      }
      found.push_back(std::move(expansion));
      continue;
    }
    const std::size_t body = inline_module_body(tokens, item);
    if (body < tokens.size()) {
      expand_stream(source, tokens[body].children, lexed, expander, diagnostics,
                    found);
    }
  }
}

// The blanks before `offset` on its line, when nothing else precedes it.
std::string_view indentation(std::string_view source, std::size_t offset) {
  std::size_t start = offset;
  while (start > 0 && source[start - 1] != '\n') --start;
  const std::string_view prefix = source.substr(start, offset - start);
  for (char c : prefix) {
    if (c != ' ' && c != '\t') return {};
  }
  return prefix;
}

// Indenting lines of a literal would change its value.
bool has_multiline_literal(const TokenStream& tokens) {
  for (const Token& t : tokens) {
    if (t.is_group() ? has_multiline_literal(t.children)
                     : t.is_literal() &&
                           t.text.view().find('\n') != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// The offset of a leading `#!` (after a byte order mark), or npos.
std::size_t leading_hash_bang(std::string_view text) {
  const std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  return text.substr(at).starts_with("#!") ? at : std::string_view::npos;
}

}  // namespace

std::vector<SourceExpansion> expand_source(
    std::string_view source, const LexedSource& lexed, Expander& expander,
    std::vector<Diagnostic>& diagnostics) {
  std::vector<SourceExpansion> found;
  expand_stream(source, lexed.tokens, lexed, expander, diagnostics, found);
  return found;
}

std::string splice(std::string_view source,
                   const std::vector<SourceExpansion>& expansions,
                   const std::vector<std::string>& texts) {
  std::string out;
  out.reserve(source.size());
  std::size_t copied = 0;
  for (std::size_t i = 0; i < expansions.size(); ++i) {
    const SourceExpansion& e = expansions[i];
    out.append(source.substr(copied, e.begin - copied));
    // Output that starts or ends where the item touched other tokens gets a
    // line of its own, so that it cannot join them (`;#`) where the item's
    // own first or last character did not (`;///`).
    if (e.kept_item.empty() && e.begin > 0 && !is_blank(source[e.begin - 1])) {
      out += '\n';
    }
    const std::string_view indent = has_multiline_literal(e.tokens)
                                        ? std::string_view()
                                        : indentation(source, e.begin);
    out.append(e.kept_item);
    const std::string& text = texts[i];
    if (!e.kept_item.empty() && !text.empty()) {
      out += '\n';
      out.append(indent);
    }
    for (std::size_t pos = 0; pos < text.size();) {
      std::size_t newline = text.find('\n', pos);
      if (newline == std::string::npos) newline = text.size();
      if (pos > 0 && newline > pos) out.append(indent);
      out.append(text, pos, newline - pos);
      if (newline < text.size()) out += '\n';
      pos = newline + 1;
    }
    if (e.end < source.size() && !is_blank(source[e.end])) out += '\n';
    copied = e.end;
  }
  out.append(source.substr(copied));
  // A file that now starts with `#!` where the input did not (a derive
  // attribute taken out before `#![...]` or `#!`) could read as a shebang.
  const std::size_t hash_bang = leading_hash_bang(out);
  if (hash_bang != std::string::npos &&
      leading_hash_bang(source) == std::string::npos) {
    out.insert(hash_bang, "\n");
  }
  return out;
}

}  // namespace tarnvec::tool
