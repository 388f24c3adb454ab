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

// How often each hole name occurs in a template.
struct HoleUse {
  std::string name;
  int count = 0;
};

void count_holes(const TokenStream& tokens, std::vector<HoleUse>& uses) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].is_group()) {
      count_holes(tokens[i].children, uses);
    } else if (is_hole_at(tokens, i)) {
      std::string_view name = tokens[++i].text;
      HoleUse* use = nullptr;
      for (HoleUse& u : uses) {
        if (u.name == name) use = &u;
      }
      if (use == nullptr)
        use = &uses.emplace_back(HoleUse{std::string(name), 0});
      ++use->count;
    }
  }
}

// Collects the groups that hold a hole at any depth; returns whether
// `tokens` itself holds one.
bool find_groups_with_holes(const TokenStream& tokens,
                            std::vector<const Token*>& groups) {
  bool any = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.is_group()) {
      if (find_groups_with_holes(token.children, groups)) {
        groups.push_back(&token);
        any = true;
      }
    } else if (is_hole_at(tokens, i)) {
      any = true;
    }
  }
  return any;
}

struct CachedTemplate {
  std::string_view key;  // the template literal itself
  std::string text;      // its contents, compared too
  TokenStream tokens;
  std::vector<HoleUse> uses;
  // The groups that must be rebuilt; every other group is handed out as it
  // is, sharing its tokens. They point into `tokens`, whose storage never
  // moves once compiled.
  std::vector<const Token*> groups_with_holes;

  bool has_holes(const Token& group) const {
    for (const Token* g : groups_with_holes) {
      if (g == &group) return true;
    }
    return false;
  }
};

CachedTemplate compile_template(std::string_view tmpl) {
  CachedTemplate compiled{
      tmpl, std::string(tmpl), lex_with_span(tmpl, kCallSite), {}, {}};
  detach_holes(compiled.tokens);
  count_holes(compiled.tokens, compiled.uses);
  find_groups_with_holes(compiled.tokens, compiled.groups_with_holes);
  return compiled;
}

bool used_once(const CachedTemplate& tmpl, std::string_view name) {
  for (const HoleUse& use : tmpl.uses) {
    if (use.name == name) return use.count == 1;
  }
  return false;
}

// Templates are string literals, so their address identifies them; the text
// is compared as well, so a template built at run time that reuses an address
// is never served stale tokens. The cache belongs to the calling thread, so
// it needs no lock (and no <mutex>, which is costly to compile); the compiler
// may run macros on several threads, each then fills its own. The returned
// reference is valid until the next call on the same thread.
constexpr std::size_t kMaxCachedTemplates = 4096;

const CachedTemplate& lexed_template(std::string_view tmpl,
                                     CachedTemplate& uncached) {
  thread_local std::vector<CachedTemplate> cache;
  for (const CachedTemplate& entry : cache) {
    if (entry.key.data() == tmpl.data() && entry.key.size() == tmpl.size() &&
        entry.text == tmpl) {
      return entry;
    }
  }
  if (cache.size() >= kMaxCachedTemplates) {
    uncached = compile_template(tmpl);
    return uncached;
  }
  cache.push_back(compile_template(tmpl));
  return cache.back();
}

const Hole* find_hole(std::initializer_list<Hole> holes,
                      std::string_view name) {
  for (const Hole& hole : holes) {
    if (hole.name() == name) return &hole;
  }
  return nullptr;
}

void substitute(TokenStream& out, const TokenStream& tmpl,
                const CachedTemplate& whole,
                std::initializer_list<Hole> holes) {
  out.reserve(out.size() + tmpl.size());
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    const Token& token = tmpl[i];
    if (is_hole_at(tmpl, i)) {
      std::string_view name = tmpl[i + 1].text;
      const Hole* hole = find_hole(holes, name);
      if (hole == nullptr)
        internal_error("template hole `$" + std::string(name) +
                       "` is not bound");
      const bool filled = !hole->tokens().empty();
      if (hole->owned() && used_once(whole, name)) {
        append(out, std::move(hole->owned_tokens()));
      } else {
        append(out, hole->tokens());
      }
      // Tokens cut from the input keep the spacing they had there: a type
      // `Vec<u8>` taken from `Vec<u8>,` ends in a joint `>`, which must not
      // glue to the template's next punct (`>=` in `$ty = ...`).
      if (filled && out.back().kind == TokenKind::Punct) {
        out.back().spacing = Spacing::Alone;
      }
      ++i;
    } else if (token.is_group() && whole.has_holes(token)) {
      Token group;
      group.kind = TokenKind::Group;
      group.span = token.span;
      group.delimiter = token.delimiter;
      substitute(group.children, token.children, whole, holes);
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
  CachedTemplate uncached;
  const CachedTemplate& compiled = lexed_template(tmpl, uncached);
  // Room for the template's top level and each hole once, so that the
  // output is not moved token by token while it grows.
  std::size_t room = out.size() + compiled.tokens.size();
  for (const Hole& hole : holes) room += hole.tokens().size();
  out.reserve(room);
  substitute(out, compiled.tokens, compiled, holes);
}

}  // namespace tarnvec
