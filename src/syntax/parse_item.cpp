// Structs, enums and unions: fields, variants and the item around them.

#include "syntax/parse_cursor.h"

namespace tarnvec::parse_detail {
namespace {

// How many tokens from the cursor an expression takes: up to the next `,`
// that is not inside turbofish arguments (`f::<A, B>()`).
std::size_t expression_length(const Cursor& cursor) {
  // Angle brackets are counted only once a `::<` has opened them, so the less-than in `a < b` does
  // not hide a later comma. In `f::<A, B>(), X` the `<` is token 3, the comma at 5 is skipped, the
  // `>` at 7 closes the list and the comma at 9 stops the scan, giving a length of 9. Commas
  // inside parentheses, brackets or braces are not met, since a group is one token.
  int angles = 0;
  std::size_t k = 0;
  for (const Token* token = cursor.peek(); token != nullptr;
       token = cursor.peek(++k)) {
    if (token->is_punct(',') && angles == 0) break;
    // Inside open arguments each further `<` nests. The `k >= 2` test keeps `k - 2` from wrapping
    // below zero.
    if (token->is_punct('<') &&
        (angles > 0 || (k >= 2 && cursor.peek_path_sep(k - 2)))) {
      ++angles;
    } else if (token->is_punct('>') && angles > 0 &&
               !(k > 0 && cursor.peek_arrow(k - 1))) {
      --angles;
    }
  }
  return k;
}

// Both indexes are inclusive and must exist. Callers pass `pos() - 1` as the last, which is valid
// since they have consumed at least one token by then.
SpanRange range(const TokenStream& tokens, std::size_t first,
                std::size_t last) {
  return SpanRange{tokens[first].span, tokens[last].span};
}

// The fields inside a brace (named) or parenthesis (tuple) group.
bool parse_fields(Cursor& outer, Fields& out) {
  NestingGuard guard(outer.state());
  if (guard.too_deep()) return fail_nesting(outer);
  // The caller has already checked that a group comes next. A brace means named fields, and any
  // other delimiter is read as a tuple.
  const Token& group = outer.bump();
  bool named = group.delimiter == Delimiter::Brace;
  out.kind = named ? FieldsKind::Named : FieldsKind::Unnamed;
  out.group_span = group.span;
  // Sharing the outer state keeps the depth count and the error common to both cursors.
  Cursor cursor(group.children, outer.state());
  while (!cursor.at_end()) {
    Field& field = out.fields.emplace_back();
    field.named = named;
    std::size_t start = cursor.pos();
    if (!parse_outer_attrs(cursor, field.attrs)) return false;
    // Two starting points are kept because the span covers the attributes and `rest` does not. For
    // `#[a] x: u8,` the tokens are `#`, `[a]`, `x`, `:`, `u8` and `,`: the span runs from token 0
    // to 4, while `rest` holds tokens 2 to 5, comma included.
    std::size_t rest_start = cursor.pos();
    if (!parse_visibility(cursor, field.vis)) return false;
    if (named) {
      if (!parse_ident(cursor, field.ident)) return false;
      if (!cursor.peek_colon()) return cursor.fail_expected("`:`");
      cursor.bump();
    }
    if (!parse_type(cursor, field.ty, true)) return false;
    // Must be computed before the comma is eaten, or the span would take it in.
    field.span = range(group.children, start, cursor.pos() - 1);
    if (!cursor.at_end() && !cursor.eat_punct(',')) {
      return cursor.fail_expected("`,`");
    }
    field.rest = cursor.since(rest_start);
  }
  // Parsing the contents left the last inner token here. Restoring the group makes a later
  // end-of-input error point at the whole group.
  outer.state().last_span = group.span;
  return true;
}

// Follows the same scheme as parse_fields: the span has the attributes but no comma, and `rest`
// has the comma but no attributes.
bool parse_variants(Cursor& outer, Array<Variant>& out) {
  NestingGuard guard(outer.state());
  if (guard.too_deep()) return fail_nesting(outer);
  const Token& group = outer.bump();
  const TokenStream& tokens = group.children;
  Cursor cursor(tokens, outer.state());
  while (!cursor.at_end()) {
    Variant& variant = out.emplace_back();
    std::size_t start = cursor.pos();
    if (!parse_outer_attrs(cursor, variant.attrs)) return false;
    std::size_t rest_start = cursor.pos();
    if (!parse_ident(cursor, variant.ident)) return false;
    // A variant followed by neither group is a unit variant and keeps its default fields.
    if (cursor.peek_group(Delimiter::Brace) ||
        cursor.peek_group(Delimiter::Parenthesis)) {
      if (!parse_fields(cursor, variant.fields)) return false;
    }
    if (cursor.peek_eq()) {
      cursor.bump();
      std::size_t length = expression_length(cursor);
      // Zero means that a comma or the end follows the `=` directly, as in `A = , B`.
      if (length == 0) return cursor.fail_expected("expression");
      std::size_t expr_start = cursor.pos();
      // The expression is taken token by token without being checked; bumping also keeps the last
      // span current.
      for (std::size_t i = 0; i < length; ++i) cursor.bump();
      variant.has_discriminant = true;
      variant.discriminant = cursor.since(expr_start);
    }
    variant.span = range(tokens, start, cursor.pos() - 1);
    if (!cursor.at_end() && !cursor.eat_punct(',')) {
      return cursor.fail_expected("`,`");
    }
    variant.rest = cursor.since(rest_start);
  }
  outer.state().last_span = group.span;
  return true;
}

}  // namespace

// Parses in source order: attributes, visibility, keyword, name, generics, where clause, body.
// Positions noted on the way later cut the input into head, body and tail.
bool parse_item(Cursor& cursor, DeriveInput& out) {
  std::size_t start = cursor.pos();
  if (!parse_outer_attrs(cursor, out.attrs)) return false;
  std::size_t head_start = cursor.pos();
  if (!parse_visibility(cursor, out.vis)) return false;
  if (cursor.eat_ident("struct")) {
    out.kind = DataKind::Struct;
  } else if (cursor.eat_ident("enum")) {
    out.kind = DataKind::Enum;
  } else if (cursor.eat_ident("union")) {
    out.kind = DataKind::Union;
  } else {
    return cursor.fail_expected("`struct`, `enum`, or `union`");
  }
  if (!parse_ident(cursor, out.ident) ||
      !parse_generics(cursor, out.generics) ||
      !parse_where_clause(cursor, out.generics)) {
    return false;
  }
  // Read before the body is parsed, because a tuple struct's clause comes after its fields. A
  // clause already seen here rules out the parenthesis form below.
  bool has_where = !out.generics.where_clause.empty();
  // For an item with a body this is the index of its group; for a unit struct it is the index of
  // the `;`.
  std::size_t body = cursor.pos();
  if (cursor.peek_group(Delimiter::Brace)) {
    out.has_body_group = true;
    if (out.kind == DataKind::Enum) {
      if (!parse_variants(cursor, out.variants)) return false;
    } else if (!parse_fields(cursor, out.fields)) {
      return false;
    }
  } else if (out.kind != DataKind::Struct) {
    return cursor.fail_expected("`{`");
  } else if (cursor.peek_group(Delimiter::Parenthesis) && !has_where) {
    out.has_body_group = true;
    if (!parse_fields(cursor, out.fields) ||
        !parse_where_clause(cursor, out.generics) ||
        !cursor.expect_punct(';')) {
      return false;
    }
  } else if (cursor.peek_punct(';')) {
    cursor.bump();
  } else {
    return cursor.fail_expected(has_where ? "`{` or `;`" : "`{`, `(`, or `;`");
  }
  // The item must use up the stream, so tokens left after the body are an error.
  if (!cursor.expect_end()) return false;
  if (out.has_body_group) {
    const Token& group = cursor.tokens()[body];
    out.body_delimiter = group.delimiter;
    out.body_span = group.span;
    // The head starts after the attributes and stops before the body. For `pub struct S(u8);` the
    // group is token 3, so the head is tokens 0 to 2 and the tail is the `;`. A where clause lands
    // in the head of a braced item but in the tail of a tuple struct.
    out.head = cursor.slice(head_start, body);
    out.tail = cursor.since(body + 1);
  } else {
    out.head = cursor.slice(head_start, body);
    // With no group to step over, the tail begins at the `;` itself.
    out.tail = cursor.since(body);
  }
  out.span = range(cursor.tokens(), start, cursor.pos() - 1);
  return true;
}

}  // namespace tarnvec::parse_detail
