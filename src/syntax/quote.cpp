#include "syntax/quote.h"

#include <cstddef>
#include <string>
#include <vector>

#include "syntax/error.h"
#include "syntax/lexer.h"

namespace tarnvec {
namespace {

bool is_hole_at(const TokenStream& tokens, std::size_t i) {
  return i + 1 < tokens.size() && tokens[i].is_punct('$') &&
         tokens[i + 1].is_ident() && !tokens[i + 1].raw;
}

// The lexer makes a punct joint when `$` follows it, but `$` and the name
// go away: the punct must not glue to what the hole holds (`<$ty` with a
// type that starts with `<` would otherwise read as `<<`).
void detach_holes(TokenStream& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    Token& token = tokens[i];
    if (token.is_group()) {
      detach_holes(token.children);
    } else if (token.kind == TokenKind::Punct && is_hole_at(tokens, i + 1)) {
      token.spacing = Spacing::Alone;
    }
  }
}

TokenStream compile_template(std::string_view tmpl) {
  TokenStream tokens = lex_with_span(tmpl, kCallSite);
  detach_holes(tokens);
  return tokens;
}

struct CachedTemplate {
  std::string_view key;  // the template literal itself
  std::string text;      // its contents, compared too
  TokenStream tokens;
};

// Templates are string literals, so their address identifies them; the text
// is compared as well, so a template built at run time that reuses an address
// is never served stale tokens. The cache belongs to the calling thread, so
// it needs no lock (and no <mutex>, which is costly to compile); the compiler
// may run macros on several threads, each then fills its own. The returned
// reference is valid until the next call on the same thread.
constexpr std::size_t kMaxCachedTemplates = 4096;

const TokenStream& lexed_template(std::string_view tmpl,
                                  TokenStream& uncached) {
  thread_local std::vector<CachedTemplate> cache;
  for (const CachedTemplate& entry : cache) {
    if (entry.key.data() == tmpl.data() && entry.key.size() == tmpl.size() &&
        entry.text == tmpl) {
      return entry.tokens;
    }
  }
  if (cache.size() >= kMaxCachedTemplates) {
    uncached = compile_template(tmpl);
    return uncached;
  }
  cache.push_back({tmpl, std::string(tmpl), compile_template(tmpl)});
  return cache.back().tokens;
}

const Hole* find_hole(std::initializer_list<Hole> holes,
                      std::string_view name) {
  for (const Hole& hole : holes) {
    if (hole.name() == name) return &hole;
  }
  return nullptr;
}

void substitute(TokenStream& out, const TokenStream& tmpl,
                std::initializer_list<Hole> holes) {
  out.reserve(out.size() + tmpl.size());
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    const Token& token = tmpl[i];
    if (is_hole_at(tmpl, i)) {
      const std::string& name = tmpl[i + 1].text;
      const Hole* hole = find_hole(holes, name);
      if (hole == nullptr)
        internal_error("template hole `$" + name + "` is not bound");
      append(out, hole->tokens());
      // Tokens cut from the input keep the spacing they had there: a type
      // `Vec<u8>` taken from `Vec<u8>,` ends in a joint `>`, which must not
      // glue to the template's next punct (`>=` in `$ty = ...`).
      if (!hole->tokens().empty() && out.back().kind == TokenKind::Punct) {
        out.back().spacing = Spacing::Alone;
      }
      ++i;
    } else if (token.is_group()) {
      Token group;
      group.kind = TokenKind::Group;
      group.span = token.span;
      group.delimiter = token.delimiter;
      substitute(group.children, token.children, holes);
      out.push_back(std::move(group));
    } else {
      out.push_back(token);
    }
  }
}

}  // namespace

TokenStream quote(std::string_view tmpl, std::initializer_list<Hole> holes) {
  TokenStream out;
  quote_into(out, tmpl, holes);
  return out;
}

void quote_into(TokenStream& out, std::string_view tmpl,
                std::initializer_list<Hole> holes) {
  TokenStream uncached;
  substitute(out, lexed_template(tmpl, uncached), holes);
}

}  // namespace tarnvec
