// Types, paths in type position and trait bounds.

#include "syntax/parse_cursor.h"

namespace tarnvec::parse_detail {
namespace {

// `unsafe` or `extern` alone is enough to commit to a function pointer; parse_bare_fn_rest then
// reports a missing `fn`.
bool starts_bare_fn(const Cursor& cursor) {
  return cursor.peek_ident("fn") || cursor.peek_ident("unsafe") ||
         cursor.peek_ident("extern");
}

bool starts_path(const Cursor& cursor) {
  const Token* token = cursor.peek();
  return token != nullptr &&
         (cursor.peek_path_sep() || is_path_segment(*token));
}

// A literal (`true` and `false` included), `-` and a literal, or a block: a
// const generic argument. A bare name (`N`) reads as a type path, which it
// may also be.
bool starts_const_arg(const Cursor& cursor) {
  const Token* token = cursor.peek();
  if (token == nullptr) return false;
  if (token->is_literal() || token->is_group(Delimiter::Brace) ||
      token->is_ident("true") || token->is_ident("false")) {
    return true;
  }
  const Token* after = cursor.peek(1);
  return token->is_punct('-') && after != nullptr && after->is_literal();
}

// Call only after starts_const_arg returned true: a `-` is then known to have a literal behind it,
// and everything else is a single token.
void skip_const_arg(Cursor& cursor) {
  if (cursor.peek_punct('-')) cursor.bump();
  cursor.bump();
}

// The position just past the `<...>` that starts at `ahead`, counting
// nested angle brackets (the `>` of a `->` does not close one).
std::size_t skip_angles(const Cursor& cursor, std::size_t ahead) {
  // For `Item<Vec<u8>> = T` with `ahead` 1, depth reaches 2 at offset 3, drops to 1 at offset 5
  // and to 0 at offset 6, so 7 is returned, where the `=` stands. Angle brackets inside other
  // groups are not seen, as a group is one token.
  int depth = 0;
  for (const Token* token = cursor.peek(ahead); token != nullptr;
       token = cursor.peek(++ahead)) {
    if (token->is_punct('<')) {
      ++depth;
    } else if (token->is_punct('>') &&
               !(ahead > 0 && cursor.peek_arrow(ahead - 1))) {
      if (--depth == 0) return ahead + 1;
    }
  }
  // An unclosed list ends past the last token, where every peek gives null. The caller then finds
  // no `=` or `:` and parses a type, which meets the missing `>`.
  return ahead;
}

// Declared early because this function and parse_generic_arg call each other; the nesting guard in
// parse_angle_args bounds that recursion.
bool parse_angle_args(Cursor& cursor, Array<GenericArgument>& out);

bool parse_generic_arg(Cursor& cursor, GenericArgument& arg) {
  if (const TokenStream* inner = invisible_contents(cursor.peek())) {
    // A fragment: a literal or block, or else a lifetime or a type, read
    // below.
    ParseState probe_state;
    // The probe has a state of its own, so a failed look inside leaves the real last_span and
    // error alone. If tokens remain after the constant, the group is read as something else below.
    Cursor probe(*inner, probe_state);
    if (starts_const_arg(probe)) {
      skip_const_arg(probe);
      if (probe.at_end()) {
        arg.kind = GenericArgument::Kind::Const;
        cursor.bump();
        return true;
      }
    }
  }
  if (cursor.peek_lifetime()) {
    arg.kind = GenericArgument::Kind::Lifetime;
    return parse_lifetime(cursor, nullptr);
  }
  if (starts_const_arg(cursor)) {
    arg.kind = GenericArgument::Kind::Const;
    skip_const_arg(cursor);
    return true;
  }
  const Token* name = cursor.peek();
  if (name != nullptr && is_plain_ident(*name)) {
    // `Item = T`, `Item: Bound`, also with arguments: `Item<'a> = T`.
    std::size_t after = 1;
    // `Item` may carry arguments, so the `=` or `:` is looked for behind them. In `Item<'a> = T`
    // the `<` is at offset 1 and `after` becomes 5, since the lifetime takes two tokens.
    if (cursor.peek_punct('<', 1)) after = skip_angles(cursor, 1);
    if (cursor.peek_eq(after) || cursor.peek_colon(after)) {
      cursor.bump();
      if (after > 1) {
        // These arguments are parsed only to move past them; their tokens remain part of the whole
        // argument's `tokens`.
        Array<GenericArgument> ignored;
        if (!parse_angle_args(cursor, ignored)) return false;
      }
      if (cursor.eat_punct(':')) {
        arg.kind = GenericArgument::Kind::Constraint;
        return parse_bounds(cursor);
      }
      cursor.bump();  // `=`
      if (starts_const_arg(cursor)) {
        arg.kind = GenericArgument::Kind::AssocConst;
        skip_const_arg(cursor);
        return true;
      }
      arg.kind = GenericArgument::Kind::AssocType;
      Type ty;
      return parse_type(cursor, ty, true);
    }
  }
  arg.kind = GenericArgument::Kind::Type;
  arg.type.emplace_back();
  return parse_type(cursor, arg.type.back(), true);
}

// `<A, B, ...>`, the cursor on the `<`.
bool parse_angle_args(Cursor& cursor, Array<GenericArgument>& out) {
  // Checked before the `<` is consumed, so that a nesting error points at it.
  NestingGuard guard(cursor.state());
  if (guard.too_deep()) return fail_nesting(cursor);
  cursor.bump();
  while (!cursor.eat_punct('>')) {
    std::size_t start = cursor.pos();
    out.emplace_back();
    if (!parse_generic_arg(cursor, out.back())) return false;
    out.back().tokens = cursor.since(start);
    if (cursor.eat_punct('>')) break;
    if (!cursor.eat_punct(',')) return cursor.fail_expected("`,` or `>`");
  }
  return true;
}

// `-> R`, when present.
bool parse_return_type(Cursor& cursor, Array<Type>& out) {
  if (!cursor.peek_arrow()) return true;
  cursor.bump();
  cursor.bump();
  out.emplace_back();
  // No `+` is taken here: in `dyn Fn() -> A + Send` the `+ Send` is left for the surrounding bound
  // list.
  return parse_type(cursor, out.back(), false);
}

// Comma-separated types filling a whole group, trailing comma allowed.
// Returns the number of commas through `commas`.
bool parse_type_list(Cursor& cursor, Array<Type>& out, std::size_t& commas) {
  commas = 0;
  while (!cursor.at_end()) {
    out.emplace_back();
    if (!parse_type(cursor, out.back(), true)) return false;
    if (cursor.at_end()) break;
    if (!cursor.eat_punct(',')) return cursor.fail_expected("`,`");
    ++commas;
  }
  return true;
}

bool parse_segment(Cursor& cursor, PathSegment& segment) {
  const Token* token = cursor.peek();
  if (token == nullptr || !is_path_segment(*token)) {
    Token ignored;
    // This call always fails, as a token refused as a path segment is no plain identifier either.
    // It is made for its error message.
    return parse_ident(cursor, ignored);  // the keyword or missing name
  }
  segment.ident = cursor.bump();
  // Also accepts `Vec::<u8>`; the `<` is then at offset 2, behind the two colons. Any other `::`
  // is left for the caller's loop, which reads the next segment.
  if (cursor.peek_punct('<') ||
      (cursor.peek_path_sep() && cursor.peek_punct('<', 2))) {
    if (!cursor.peek_punct('<')) {
      cursor.bump();
      cursor.bump();
    }
    segment.args_kind = PathSegment::Args::AngleBracketed;
    return parse_angle_args(cursor, segment.args);
  }
  if (cursor.peek_group(Delimiter::Parenthesis)) {
    // `Fn(A, B) -> C`: the arrow belongs to the segment.
    NestingGuard guard(cursor.state());
    if (guard.too_deep()) return fail_nesting(cursor);
    segment.args_kind = PathSegment::Args::Parenthesized;
    const Token& group = cursor.bump();
    SpanId inside_span = group.span;
    Cursor inside(group.children, cursor.state());
    std::size_t commas = 0;
    if (!parse_type_list(inside, segment.inputs, commas)) return false;
    // Reading the group moved last_span to its last inner token. Put back, an end-of-input error
    // after the group points at the group.
    cursor.state().last_span = inside_span;
    return parse_return_type(cursor, segment.output);
  }
  return true;
}

// `for<'a> unsafe extern "C" fn(A, b: B, ...) -> R`, after any `for<...>`.
bool parse_bare_fn_rest(Cursor& cursor) {
  // The qualifiers are optional but ordered: `extern unsafe fn` stops at `unsafe` with "expected
  // `fn`".
  cursor.eat_ident("unsafe");
  if (cursor.eat_ident("extern")) {
    const Token* abi = cursor.peek();
    if (abi != nullptr && abi->is_literal()) cursor.bump();
  }
  if (!cursor.eat_ident("fn")) return cursor.fail_expected("`fn`");
  if (!cursor.peek_group(Delimiter::Parenthesis)) {
    return cursor.fail_expected("`(`");
  }
  Cursor inside(cursor.bump().children, cursor.state());
  while (!inside.at_end()) {
    Array<Attribute> attrs;
    if (!parse_outer_attrs(inside, attrs)) return false;
    if (inside.peek_punct('.') && inside.peek_punct('.', 1) &&
        inside.peek_punct('.', 2)) {
      // Variadic: the last argument.
      inside.bump();
      inside.bump();
      inside.bump();
      inside.eat_punct(',');
      if (!inside.expect_end()) return false;
      break;
    }
    const Token* name = inside.peek();
    // A parameter name counts only with a lone colon behind it, so `a: T` loses its name while
    // `a::T` is read whole as a type.
    if (name != nullptr && name->is_ident() &&
        (is_plain_ident(*name) || name->is_ident("_")) &&
        inside.peek_colon(1)) {
      inside.bump();
      inside.bump();
    }
    Type arg;
    if (!parse_type(inside, arg, true)) return false;
    if (inside.at_end()) break;
    if (!inside.eat_punct(',')) return inside.fail_expected("`,`");
  }
  // The token before the position is the parenthesis group consumed above; its span replaces that
  // of the last inner token.
  cursor.state().last_span = cursor.tokens()[cursor.pos() - 1].span;
  Array<Type> output;
  return parse_return_type(cursor, output);
}

bool parse_bound(Cursor& cursor) {
  // Comes before the group case because a lifetime fragment is an invisible group too.
  if (cursor.peek_lifetime()) return parse_lifetime(cursor, nullptr);
  if (const Token* group = cursor.peek();
      group != nullptr && (group->is_group(Delimiter::Parenthesis) ||
                           group->is_group(Delimiter::None))) {
    // `(Trait)`, `(?Sized)`, or a fragment standing for bounds.
    NestingGuard guard(cursor.state());
    if (guard.too_deep()) return fail_nesting(cursor);
    Cursor inside(cursor.bump().children, cursor.state());
    // An invisible group may stand for a whole list such as `A + B`, or for nothing, but
    // parentheses must hold exactly one bound. In both cases leftover tokens are an error.
    if (group->delimiter == Delimiter::None) {
      return parse_bounds(inside) && inside.expect_end();
    }
    return parse_bound(inside) && inside.expect_end();
  }
  cursor.eat_punct('?');
  if (!parse_for_lifetimes(cursor)) return false;
  if (!starts_path(cursor)) return cursor.fail_expected("trait bound");
  Path path;
  return parse_type_path(cursor, path);
}

// Loop condition of parse_bounds, so it has to accept every token that parse_bound can start with.
// A token refused here, such as `=` or `{`, ends the list without an error.
bool starts_bound(const Cursor& cursor) {
  const Token* token = cursor.peek();
  if (token == nullptr) return false;
  return cursor.peek_lifetime() || token->is_punct('?') ||
         token->is_ident("for") || token->is_group(Delimiter::Parenthesis) ||
         token->is_group(Delimiter::None) || starts_path(cursor);
}

// `dyn A + B` and `impl A + B`: at least one bound.
bool parse_bound_list(Cursor& cursor) {
  // parse_bounds accepts an empty list, so the one required bound is checked first.
  if (!starts_bound(cursor)) return cursor.fail_expected("trait bound");
  return parse_bounds(cursor);
}

// Everything of a type but its recorded tokens.
bool parse_type_kind(Cursor& cursor, Type& out, bool allow_plus) {
  // The caller has made sure a token exists and has already unwrapped invisible groups. The
  // reference points into the stream and stays usable after the bumps below.
  const Token& token = *cursor.peek();
  if (token.is_group(Delimiter::Parenthesis)) {
    cursor.bump();
    Cursor inside(token.children, cursor.state());
    std::size_t commas = 0;
    if (!parse_type_list(inside, out.elems, commas)) return false;
    cursor.state().last_span = token.span;
    // The comma decides: `(T)` has one element and no comma and is Paren, `(T,)` has one of each
    // and is Tuple, and `()` has no element and is Tuple.
    out.kind = out.elems.size() == 1 && commas == 0 ? Type::Kind::Paren
                                                    : Type::Kind::Tuple;
    return true;
  }
  if (token.is_group(Delimiter::Bracket)) {
    cursor.bump();
    Cursor inside(token.children, cursor.state());
    out.elems.emplace_back();
    if (!parse_type(inside, out.elems.back(), true)) return false;
    if (inside.at_end()) {
      out.kind = Type::Kind::Slice;
      cursor.state().last_span = token.span;
      return true;
    }
    if (!inside.expect_punct(';')) return false;
    if (inside.at_end()) return inside.fail_expected("expression");
    out.kind = Type::Kind::Array;
    // The length is kept as raw tokens and not parsed: `[u8; 4]` stores `4`. An empty one was
    // refused just above.
    out.len = inside.slice(inside.pos(), token.children.size());
    cursor.state().last_span = token.span;
    return true;
  }
  if (token.is_punct('&')) {
    cursor.bump();
    out.kind = Type::Kind::Reference;
    if (cursor.peek_lifetime() && !parse_lifetime(cursor, &out.lifetime)) {
      return false;
    }
    out.is_mut = cursor.eat_ident("mut");
    out.elems.emplace_back();
    // A `+` after the referent is not consumed, so `&A + B` ends after `A`; a parenthesised `&(A +
    // B)` takes both bounds.
    return parse_type(cursor, out.elems.back(), false);
  }
  if (token.is_punct('*')) {
    cursor.bump();
    out.kind = Type::Kind::Ptr;
    out.is_mut = cursor.eat_ident("mut");
    if (!out.is_mut && !cursor.eat_ident("const")) {
      return cursor.fail_expected("`const` or `mut`");
    }
    out.elems.emplace_back();
    return parse_type(cursor, out.elems.back(), false);
  }
  if (token.is_punct('!')) {
    cursor.bump();
    out.kind = Type::Kind::Never;
    return true;
  }
  if (token.is_ident("_") || token.is_punct('_')) {
    cursor.bump();
    out.kind = Type::Kind::Infer;
    return true;
  }
  if (token.is_ident("dyn") || token.is_ident("impl")) {
    cursor.bump();
    out.kind =
        token.is_ident("dyn") ? Type::Kind::TraitObject : Type::Kind::ImplTrait;
    return parse_bound_list(cursor);
  }
  if (token.is_ident("for")) {
    if (!parse_for_lifetimes(cursor)) return false;
    // Only the token after `for<...>` tells a function pointer from a trait object, so the
    // lifetimes are consumed before the kind is chosen.
    if (starts_bare_fn(cursor)) {
      out.kind = Type::Kind::BareFn;
      return parse_bare_fn_rest(cursor);
    }
    // `for<'a> Trait<'a>`: a trait object without `dyn`.
    out.kind = Type::Kind::TraitObject;
    if (!starts_path(cursor)) return cursor.fail_expected("trait bound");
    Path path;
    if (!parse_type_path(cursor, path)) return false;
    if (allow_plus && cursor.eat_punct('+')) return parse_bounds(cursor);
    return true;
  }
  if (starts_bare_fn(cursor)) {
    out.kind = Type::Kind::BareFn;
    return parse_bare_fn_rest(cursor);
  }
  out.kind = Type::Kind::Path;
  if (token.is_punct('<')) {
    // `<T as Trait>::Name` or `<T>::Name`.
    cursor.bump();
    out.qself.emplace_back();
    if (!parse_type(cursor, out.qself.back(), true)) return false;
    // The trait's segments go into `out.path` first and the loop below appends to them: `<T as
    // Tr>::Name` gives qself `T` and segments `Tr`, `Name`, while `<T>::Name` gives only `Name`.
    if (cursor.eat_ident("as") && !parse_type_path(cursor, out.path)) {
      return false;
    }
    if (!cursor.expect_punct('>')) return false;
    if (!cursor.peek_path_sep()) return cursor.fail_expected("`::`");
    cursor.bump();
    cursor.bump();
    while (true) {
      out.path.segments.emplace_back();
      if (!parse_segment(cursor, out.path.segments.back())) return false;
      if (!cursor.peek_path_sep()) return true;
      cursor.bump();
      cursor.bump();
    }
  }
  if (!starts_path(cursor)) return cursor.fail_expected("type");
  if (!parse_type_path(cursor, out.path)) return false;
  // Needs a visible group right after the `!`; otherwise the `!` is left unconsumed and the type
  // stays a plain path.
  if (cursor.peek_punct('!')) {
    const Token* body = cursor.peek(1);
    if (body != nullptr && body->is_group() &&
        body->delimiter != Delimiter::None) {
      cursor.bump();
      cursor.bump();
      out.kind = Type::Kind::Macro;
      return true;
    }
  }
  // Only the `+` reveals that the path was the first bound of a trait object. That bound stays in
  // `out.path`; the later ones are recorded only through the type's tokens.
  if (allow_plus && cursor.eat_punct('+')) {
    out.kind = Type::Kind::TraitObject;
    return parse_bounds(cursor);
  }
  return true;
}

}  // namespace

// Each round reads one segment, and a `::` still standing after it demands another, so a path
// ending in `::` fails in parse_segment.
bool parse_type_path(Cursor& cursor, Path& out) {
  if (cursor.peek_path_sep()) {
    out.leading_colon = true;
    cursor.bump();
    cursor.bump();
  }
  while (true) {
    out.segments.emplace_back();
    if (!parse_segment(cursor, out.segments.back())) return false;
    if (!cursor.peek_path_sep()) return true;
    cursor.bump();
    cursor.bump();
  }
}

bool parse_for_lifetimes(Cursor& cursor) {
  if (!cursor.peek_ident("for")) return true;
  cursor.bump();
  if (!cursor.expect_punct('<')) return false;
  // Accepts an empty `for<>` and a trailing comma, but no bounds on the lifetimes: `for<'a: 'b>`
  // fails at the colon.
  while (!cursor.eat_punct('>')) {
    if (!parse_lifetime(cursor, nullptr)) return false;
    if (cursor.eat_punct('>')) break;
    if (!cursor.eat_punct(',')) return cursor.fail_expected("`,` or `>`");
  }
  return true;
}

bool parse_bounds(Cursor& cursor) {
  NestingGuard guard(cursor.state());
  if (guard.too_deep()) return fail_nesting(cursor);
  // An empty list and a trailing `+` both succeed, because the loop simply stops when no bound
  // begins.
  while (starts_bound(cursor)) {
    if (!parse_bound(cursor)) return false;
    if (!cursor.eat_punct('+')) break;
  }
  return true;
}

// Nested types come back through here, so this guard limits the recursion of types within types.
// `out.tokens` is set only on success.
bool parse_type(Cursor& cursor, Type& out, bool allow_plus) {
  NestingGuard guard(cursor.state());
  if (guard.too_deep()) return fail_nesting(cursor);
  const Token* token = cursor.peek();
  if (token == nullptr) return cursor.fail_expected("type");
  if (const TokenStream* inner = invisible_contents(token)) {
    // A `ty` fragment: the structure of its contents, the group as tokens.
    cursor.bump();
    Cursor inside(*inner, cursor.state());
    // A `+` is allowed inside whatever `allow_plus` says, since the group already marks where the
    // type ends.
    if (!parse_type(inside, out, true) || !inside.expect_end()) return false;
    // Replaces the tokens recorded by the inner call with the group itself, so that a fragment `A
    // + B` stays one unit when its tokens are used again.
    out.tokens = TokenStream{*token};
    return true;
  }
  std::size_t start = cursor.pos();
  if (!parse_type_kind(cursor, out, allow_plus)) return false;
  out.tokens = cursor.since(start);
  return true;
}

}  // namespace tarnvec::parse_detail
