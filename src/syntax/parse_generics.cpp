// Generic parameter lists and where clauses.

#include "syntax/parse_cursor.h"

namespace tarnvec {
namespace parse_detail {
namespace {

// `'b + 'c`, possibly empty, trailing `+` allowed.
bool parse_lifetime_bounds(Cursor& cursor) {
  // What follows a `+` without being a lifetime stays unconsumed: `'b + T` stops before `T`, and a
  // generic parameter list then fails for want of `,` or `>`.
  while (cursor.peek_lifetime()) {
    if (!parse_lifetime(cursor, nullptr)) return false;
    if (!cursor.eat_punct('+')) break;
  }
  return true;
}

// The default of a const parameter: a literal, an identifier or a block.
bool parse_const_default(Cursor& cursor) {
  const Token* token = cursor.peek();
  // A `-` without a literal after it consumes nothing and falls through, so the error points at
  // the `-` itself.
  if (token != nullptr && token->is_punct('-')) {
    const Token* literal = cursor.peek(1);
    if (literal != nullptr && literal->is_literal()) {
      cursor.bump();
      cursor.bump();
      return true;
    }
  }
  if (token != nullptr &&
      (token->is_literal() || token->is_group(Delimiter::Brace) ||
       token->is_group(Delimiter::None) || is_plain_ident(*token))) {
    cursor.bump();
    return true;
  }
  return cursor.fail_expected("literal, identifier or block");
}

// Fills a freshly added parameter, trying a lifetime, then `const`, then a type parameter. The
// attributes are parsed only to get past them; their tokens still reach `param.tokens`, because
// the caller noted its start before them.
bool parse_generic_param(Cursor& cursor, GenericParam& param) {
  Array<Attribute> attrs;
  if (!parse_outer_attrs(cursor, attrs)) return false;
  if (cursor.peek_lifetime()) {
    param.kind = GenericParam::Kind::Lifetime;
    if (!parse_lifetime(cursor, &param.lifetime)) return false;
    // Index 1 is in range because parse_lifetime appends quote and name even for a fragment.
    param.name = param.lifetime[1];
    if (!cursor.peek_colon()) return true;
    cursor.bump();
    // Kept apart from the bounds because those may be empty: `'a:` and `'a` differ only in this
    // flag.
    param.has_colon = true;
    std::size_t bounds_start = cursor.pos();
    if (!parse_lifetime_bounds(cursor)) return false;
    param.bounds = cursor.since(bounds_start);
    return true;
  }
  if (cursor.eat_ident("const")) {
    param.kind = GenericParam::Kind::Const;
    if (!parse_ident(cursor, param.name)) return false;
    if (!cursor.peek_colon()) return cursor.fail_expected("`:`");
    cursor.bump();
    param.has_colon = true;
    std::size_t type_start = cursor.pos();
    Type ty;
    if (!parse_type(cursor, ty, false)) return false;
    // For a const parameter `bounds` holds the type: `const N: usize = 3` gives bounds `usize` and
    // default `3`. The parsed `ty` only checks the syntax and is dropped.
    param.bounds = cursor.since(type_start);
    if (!cursor.peek_eq()) return true;
    cursor.bump();
    std::size_t default_start = cursor.pos();
    if (!parse_const_default(cursor)) return false;
    param.default_value = cursor.since(default_start);
    return true;
  }
  param.kind = GenericParam::Kind::Type;
  if (!parse_ident(cursor, param.name)) return false;
  if (cursor.peek_colon()) {
    cursor.bump();
    param.has_colon = true;
    std::size_t bounds_start = cursor.pos();
    if (!parse_bounds(cursor)) return false;
    param.bounds = cursor.since(bounds_start);
  }
  if (!cursor.peek_eq()) return true;
  cursor.bump();
  std::size_t default_start = cursor.pos();
  Type ty;
  if (!parse_type(cursor, ty, true)) return false;
  param.default_value = cursor.since(default_start);
  return true;
}

}  // namespace

bool parse_generics(Cursor& cursor, Generics& out) {
  // A missing list is a success that leaves `out` untouched, whereas `<>` sets has_list with no
  // parameters.
  if (!cursor.peek_punct('<')) return true;
  NestingGuard guard(cursor.state());
  if (guard.too_deep()) return fail_nesting(cursor);
  std::size_t start = cursor.pos();
  cursor.bump();
  out.has_list = true;
  // Eating `>` here accepts both `<>` and a trailing comma as in `<T,>`. Between parameters a
  // comma is required.
  while (!cursor.eat_punct('>')) {
    std::size_t param_start = cursor.pos();
    out.params.emplace_back();
    if (!parse_generic_param(cursor, out.params.back())) return false;
    out.params.back().tokens = cursor.since(param_start);
    if (cursor.eat_punct('>')) break;
    if (!cursor.eat_punct(',')) return cursor.fail_expected("`,` or `>`");
  }
  out.list_tokens = cursor.since(start);
  return true;
}

bool parse_where_clause(Cursor& cursor, Generics& out) {
  if (!cursor.peek_ident("where")) return true;
  std::size_t start = cursor.pos();
  cursor.bump();
  // The clause stops before a brace group or `;`, which stays for the caller. That also means a
  // predicate cannot begin with a brace group, and `where` with nothing after it is accepted.
  while (!cursor.at_end() && !cursor.peek_group(Delimiter::Brace) &&
         !cursor.peek_punct(';')) {
    if (cursor.peek_lifetime()) {
      if (!parse_lifetime(cursor, nullptr) || !cursor.expect_punct(':') ||
          !parse_lifetime_bounds(cursor)) {
        return false;
      }
    } else {
      Type bounded;
      if (!parse_for_lifetimes(cursor) || !parse_type(cursor, bounded, false)) {
        return false;
      }
      if (!cursor.peek_colon()) return cursor.fail_expected("`:`");
      cursor.bump();
      if (!parse_bounds(cursor)) return false;
    }
    // Without a comma the clause ends here, and whatever comes next is left unconsumed.
    if (!cursor.eat_punct(',')) break;
  }
  out.where_clause = cursor.since(start);
  return true;
}

}  // namespace parse_detail

std::size_t Generics::count(GenericParam::Kind kind) const {
  std::size_t n = 0;
  for (const GenericParam& param : params) n += param.kind == kind ? 1 : 0;
  return n;
}

SpanRange Generics::span() const {
  // An empty list has no front or back token to read, so it yields a default range. Otherwise the
  // range runs from `<` to `>`.
  if (list_tokens.empty()) return SpanRange{};
  return SpanRange{list_tokens.front().span, list_tokens.back().span};
}

}  // namespace tarnvec
