#include "syntax/invisible_groups.h"

#include <cstddef>

#include "syntax/error.h"
#include "syntax/moves.h"
#include "syntax/wire.h"

namespace tarnvec {
namespace {

// Answers nest at most this deep (the limit of the answer's encoder).
constexpr int kMaxDepth = 4 * kMaxWireNesting;

// What a neighbour can do to an invisible group's contents.
enum class Shape : unsigned char {
  Closed,    // nothing binds into them
  Prefixed,  // a prefix operator first: a postfix operator after binds in
  Compound,  // an operator inside: any operator beside binds in
};

bool joint_punct(const Token* token) {
  return token != nullptr && token->kind == TokenKind::Punct &&
         token->spacing == Spacing::Joint;
}

bool is_prefix_operator(const Token& token) {
  return token.is_punct('-') || token.is_punct('!') || token.is_punct('*') ||
         token.is_punct('&');
}

// The position past the `>` that closes the `<` at `open`, or `open` when
// none does (then the `<` is a comparison). The `>` of `->` closes nothing.
std::size_t past_angles(const TokenStream& c, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < c.size(); ++i) {
    if (c[i].is_punct('<')) {
      ++depth;
    } else if (c[i].is_punct('>') &&
               !(i > 0 && c[i - 1].is_punct('-') && joint_punct(&c[i - 1]))) {
      if (--depth == 0) return i + 1;
    }
  }
  return open;
}

Shape shape_of(const TokenStream& c) {
  const std::size_t n = c.size();
  if (n <= 1) return Shape::Closed;
  std::size_t i = 0;
  bool prefixed = false;
  while (i < n && c[i].kind == TokenKind::Punct && is_prefix_operator(c[i])) {
    prefixed = true;
    ++i;
  }
  while (i < n) {
    const Token& t = c[i];
    const Token* next = i + 1 < n ? &c[i + 1] : nullptr;
    if (t.kind != TokenKind::Punct) {
      if (t.is_ident("as")) return Shape::Compound;
      ++i;
      continue;
    }
    const bool joint = t.spacing == Spacing::Joint && next != nullptr;
    if (t.is_punct(':') && joint && next->is_punct(':')) {
      i += 2;  // a path's `::`
    } else if (t.is_punct('\'') && joint && next->is_ident()) {
      i += 2;  // a lifetime
    } else if (t.is_punct('-') && joint && next->is_punct('>')) {
      i += 2;  // the arrow before a return type
    } else if (t.is_punct('<') &&
               (i == 0 || c[i - 1].is_ident() || c[i - 1].is_punct(':'))) {
      // Generic arguments after a path segment, or a qualified path's
      // `<T as Trait>`: a unit. Without a closing `>`, a comparison.
      const std::size_t past = past_angles(c, i);
      if (past == i) return Shape::Compound;
      i = past;
    } else if (t.is_punct('!') && i > 0 && c[i - 1].is_ident()) {
      ++i;  // a macro call's `!`
    } else if (t.is_punct('#') && next != nullptr &&
               next->is_group(Delimiter::Bracket)) {
      i += 2;  // an attribute
    } else if ((t.is_punct('.') && !(joint && next->is_punct('.'))) ||
               t.is_punct('?')) {
      ++i;  // field, method and `?`: postfix, binding tighter than anything
    } else {
      return Shape::Compound;
    }
  }
  return prefixed ? Shape::Prefixed : Shape::Closed;
}

// Whether `prev` (null at the start of a stream), the token written before
// a group, keeps its neighbours apart from the group. A punct before a
// group is never joint to it; `before` is the token in front of `prev`,
// which may be glued to it (`==`, `->`, `::`, `<<`).
bool separates_before(const Token* before, const Token* prev) {
  if (prev == nullptr) return true;
  if (prev->kind == TokenKind::Ident) {
    // Keywords after which a whole type, pattern or expression stands.
    static constexpr Str kWords[] = {"where", "for",   "in",     "if",
                                     "while", "match", "return", "let"};
    for (Str word : kWords) {
      if (prev->is_ident(word)) return true;
    }
    return false;
  }
  if (prev->kind != TokenKind::Punct) return false;
  const bool glued = joint_punct(before);
  switch (prev->punct()) {
    case ',':
    case ';':
      return true;
    case '=':
    case ':':
    case '<':
      return !glued;
    case '>':
      return !glued || before->is_punct('=');  // `=>`, not `->` nor `>>`
    default:
      return false;
  }
}

// The same for `next`, the token after a group (null at the end of its
// stream).
bool separates_after(const Token* next) {
  if (next == nullptr) return true;
  // The body after an impl header or a bounded type.
  if (next->is_group(Delimiter::Brace)) return true;
  if (next->kind != TokenKind::Punct) return false;
  const bool glued = next->spacing == Spacing::Joint;
  switch (next->punct()) {
    case ',':
    case ';':
    case '>':  // closing generic arguments, `>>` too
      return true;
    case ':':
      return !glued;  // not `::`
    case '=':
      return true;  // `=`, `=>`, and `==`, which binds looser than operators
    default:
      return false;
  }
}

bool is_postfix(const Token* next) {
  return next != nullptr && (next->is_punct('.') || next->is_punct('?') ||
                             next->is_group(Delimiter::Parenthesis) ||
                             next->is_group(Delimiter::Bracket));
}

bool settle(const TokenStream& tokens, TokenStream& out, int depth);

// The contents of the invisible group `group`, settled, as they stand
// between `out`'s last token and `next`.
void write_contents(const Token& group, const Token* next, TokenStream& out,
                    int depth) {
  TokenStream contents;
  if (!settle(group.children, contents, depth + 1)) contents = group.children;
  // Nothing inside may glue to what follows the group.
  if (!contents.empty() && joint_punct(&contents.back())) {
    contents.back().spacing = Spacing::Alone;
  }
  const std::size_t size = out.size();
  const Token* prev = size > 0 ? &out[size - 1] : nullptr;
  const Token* before = size > 1 ? &out[size - 2] : nullptr;
  bool parenthesise = false;
  switch (shape_of(contents)) {
    case Shape::Closed:
      break;
    case Shape::Prefixed:
      parenthesise = is_postfix(next);
      break;
    case Shape::Compound:
      // `<T as Trait>` keeps `T` apart as well: `as` binds into an operand
      // only where no `<` opens the qualified path.
      parenthesise = !separates_before(before, prev) ||
                     (!separates_after(next) &&
                      !(prev != nullptr && prev->is_punct('<') &&
                        next != nullptr && next->is_ident("as")));
      break;
  }
  if (parenthesise) {
    out.push_back(make_group(Delimiter::Parenthesis, tarnvec::move(contents),
                             group.span));
  } else {
    append(out, tarnvec::move(contents));
  }
}

// Fills `out` and returns true when `tokens` holds an invisible group at any
// depth; returns false, leaving `out` alone, when it holds none. One pass:
// the tokens before the first change are copied when it is found.
bool settle(const TokenStream& tokens, TokenStream& out, int depth) {
  if (depth > kMaxDepth) internal_error("answer nested too deeply");
  const std::size_t n = tokens.size();
  bool changed = false;
  auto start_copy = [&](std::size_t upto) {
    if (changed) return;
    changed = true;
    out.reserve(n + 8);
    for (std::size_t k = 0; k < upto; ++k) out.push_back(tokens[k]);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Token& token = tokens[i];
    if (token.is_group(Delimiter::None)) {
      start_copy(i);
      write_contents(token, i + 1 < n ? &tokens[i + 1] : nullptr, out, depth);
      continue;
    }
    if (token.kind == TokenKind::Group) {
      TokenStream children;
      if (settle(token.children, children, depth + 1)) {
        start_copy(i);
        Token copy = token;
        copy.children = tarnvec::move(children);
        out.push_back(tarnvec::move(copy));
        continue;
      }
    }
    if (changed) out.push_back(token);
  }
  return changed;
}

}  // namespace

bool holds_invisible_group(const TokenStream& tokens) {
  for (const Token& token : tokens) {
    if (token.kind != TokenKind::Group) continue;
    if (token.delimiter == Delimiter::None ||
        holds_invisible_group(token.children)) {
      return true;
    }
  }
  return false;
}

TokenStream without_invisible_groups(const TokenStream& tokens) {
  TokenStream out;
  if (!settle(tokens, out, 0)) return tokens;
  return out;
}

}  // namespace tarnvec
