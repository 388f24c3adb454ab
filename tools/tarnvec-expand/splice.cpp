#include "splice.h"

namespace tarnvec::tool {
namespace {

void expand_stream(const TokenStream& tokens, const LexedSource& lexed,
                   Expander& expander, std::vector<Diagnostic>& diagnostics,
                   std::vector<SourceExpansion>& found) {
  for (const ItemRange& item : split_items(tokens)) {
    if (item.begin == item.end) continue;
    TokenStream out;
    if (expand_macro_item(tokens, item, expander, diagnostics, out)) {
      const SourcePosition& first = lexed.positions[tokens[item.begin].span];
      const SourcePosition& last = lexed.positions[tokens[item.end - 1].span];
      found.push_back({first.offset, last.end, std::move(out)});
      continue;
    }
    const std::size_t body = inline_module_body(tokens, item);
    if (body < tokens.size()) {
      expand_stream(tokens[body].children, lexed, expander, diagnostics, found);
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

}  // namespace

std::vector<SourceExpansion> expand_source(
    const LexedSource& lexed, Expander& expander,
    std::vector<Diagnostic>& diagnostics) {
  std::vector<SourceExpansion> found;
  expand_stream(lexed.tokens, lexed, expander, diagnostics, found);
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
    const std::string_view indent = has_multiline_literal(e.tokens)
                                        ? std::string_view()
                                        : indentation(source, e.begin);
    const std::string& text = texts[i];
    for (std::size_t pos = 0; pos < text.size();) {
      std::size_t newline = text.find('\n', pos);
      if (newline == std::string::npos) newline = text.size();
      if (pos > 0 && newline > pos) out.append(indent);
      out.append(text, pos, newline - pos);
      if (newline < text.size()) out += '\n';
      pos = newline + 1;
    }
    copied = e.end;
  }
  out.append(source.substr(copied));
  return out;
}

}  // namespace tarnvec::tool
