// Outer attributes, visibilities and the plain paths they contain.

#include "syntax/moves.h"
#include "syntax/parse_cursor.h"

namespace tarnvec {
namespace parse_detail {
namespace {

// The content of the brackets: `path`, `path(...)`, `path = value`.
bool parse_attr_content(Cursor& cursor, Attribute& out) {
  // The size test matters: in `#[$p = 1]` the group is just the path, so it is left to
  // parse_simple_path, which opens it itself.
  if (const TokenStream* inner = invisible_contents(cursor.peek());
      inner != nullptr && cursor.tokens().size() == 1) {
    // `#[$m]` with a `meta` fragment: the fragment is the whole content.
    NestingGuard guard(cursor.state());
    if (guard.too_deep()) return fail_nesting(cursor);
    cursor.bump();
    Cursor inside(*inner, cursor.state());
    return parse_attr_content(inside, out);
  }
  if (!parse_simple_path(cursor, out.leading_colon, out.path)) return false;
  if (cursor.at_end()) {
    out.style = Attribute::Style::Path;
    return true;
  }
  const Token* next = cursor.peek();
  if (next->is_group() && next->delimiter != Delimiter::None) {
    const Token& group = cursor.bump();
    out.style = Attribute::Style::List;
    out.list_delimiter = group.delimiter;
    out.args = group.children;
    return cursor.expect_end();
  }
  if (cursor.peek_eq()) {
    cursor.bump();
    if (cursor.at_end()) return cursor.fail_expected("expression");
    out.style = Attribute::Style::NameValue;
    // The value is kept as unparsed tokens up to the end of the brackets, so whoever reads the
    // attribute has to check its form.
    out.args = cursor.slice(cursor.pos(), cursor.tokens().size());
    return true;
  }
  return cursor.fail_unexpected();
}

// `crate`, `self`, `super` or `in path`, with nothing else.
bool is_restriction(const TokenStream& group_content, ParseState& state) {
  // False makes parse_visibility leave the parentheses unread, as the start of a tuple field's
  // type: `pub (crate)` is a restriction, `pub (A, B)` is a public field of tuple type.
  const TokenStream* inside = &group_content;
  for (int levels = 0;
       inside->size() == 1 && invisible_contents(&(*inside)[0]) != nullptr;
       ++levels) {
    // Too deep: not a restriction; the type parser reports the nesting.
    if (levels == kMaxNesting) return false;
    inside = &(*inside)[0].children;
  }
  const TokenStream& content = *inside;
  if (content.size() == 1) {
    const Token& word = content[0];
    return word.is_ident("crate") || word.is_ident("self") ||
           word.is_ident("super");
  }
  if (content.empty() || !content[0].is_ident("in")) return false;
  // A path that fails to parse here is an answer, not an error, so it is tried on a separate state
  // and the caller's keeps no trace of it. The depth is carried over so that nesting still counts
  // from the real level.
  ParseState scratch;
  scratch.depth = state.depth;
  scratch.max_depth = state.max_depth;
  Cursor cursor(content, scratch);
  cursor.bump();
  bool leading_colon = false;
  Array<Token> segments;
  return parse_simple_path(cursor, leading_colon, segments) && cursor.at_end();
}

}  // namespace

bool parse_simple_path(Cursor& cursor, bool& leading_colon,
                       Array<Token>& segments) {
  if (const TokenStream* inner = invisible_contents(cursor.peek())) {
    // A `path` fragment.
    NestingGuard guard(cursor.state());
    if (guard.too_deep()) return fail_nesting(cursor);
    cursor.bump();
    Cursor inside(*inner, cursor.state());
    // Returns without looking for a `::` after the fragment; what follows the group is for the
    // caller to accept or refuse.
    return parse_simple_path(inside, leading_colon, segments) &&
           inside.expect_end();
  }
  if (cursor.peek_path_sep()) {
    // Set but never cleared, and segments are appended, so callers pass in false and an empty
    // array.
    leading_colon = true;
    cursor.bump();
    cursor.bump();
  }
  while (true) {
    const Token* token = cursor.peek();
    if (token == nullptr || !is_path_segment(*token)) {
      if (token != nullptr && token->is_ident()) {
        Token ignored;
        return parse_ident(cursor, ignored);  // names the keyword
      }
      return cursor.fail_expected("identifier");
    }
    segments.push_back(cursor.bump());
    // A separator commits to another segment: `a::b` gives two, while `a::` goes round again and
    // fails with "identifier" expected.
    if (!cursor.peek_path_sep()) return true;
    cursor.bump();
    cursor.bump();
  }
}

bool parse_outer_attrs(Cursor& cursor, Array<Attribute>& out) {
  while (cursor.peek_punct('#')) {
    NestingGuard guard(cursor.state());
    if (guard.too_deep()) return fail_nesting(cursor);
    std::size_t start = cursor.pos();
    const Token& pound = cursor.bump();
    if (cursor.peek_punct('!')) {
      return cursor.fail_at(cursor.peek()->span,
                            "inner attributes are not allowed here");
    }
    if (!cursor.peek_group(Delimiter::Bracket)) {
      return cursor.fail_expected("`[`");
    }
    const Token& brackets = cursor.bump();
    Attribute attr;
    Cursor content(brackets.children, cursor.state());
    if (!parse_attr_content(content, attr)) return false;
    // The content cursor shares this state, so whatever span it left there is replaced by that of
    // the brackets just passed.
    cursor.state().last_span = brackets.span;
    attr.tokens = cursor.since(start);
    // parse_ident_list_args starts from the last span of this range when it reads the arguments
    // later.
    attr.span = SpanRange{pound.span, brackets.span};
    out.push_back(tarnvec::move(attr));
  }
  return true;
}

// Finding no visibility is a success that consumes nothing. The one failure is an invisible group
// at this cursor that exceeds the depth limit; a failure further inside stays in the scratch state
// and means "not a visibility".
bool parse_visibility(Cursor& cursor, Visibility& out) {
  if (const TokenStream* inner = invisible_contents(cursor.peek())) {
    // A `vis` fragment, possibly empty. A group that holds something else
    // (a type in a tuple field) is not a visibility.
    ParseState scratch;
    // Stands in for a NestingGuard: the trial runs on its own state, one level deeper, and each
    // recursive call adds another level.
    scratch.depth = cursor.state().depth + 1;
    scratch.max_depth = cursor.state().max_depth;
    if (scratch.depth > scratch.max_depth) return fail_nesting(cursor);
    Cursor inside(*inner, scratch);
    Visibility vis;
    if (!parse_visibility(inside, vis) || !inside.at_end()) return true;
    // An empty group is an empty `$v:vis` and is consumed as Inherited. A non-empty one that still
    // reads as Inherited, such as a group around an empty group, stays in place with `out`
    // untouched.
    if (!inner->empty() && vis.kind == Visibility::Kind::Inherited) {
      return true;
    }
    out.kind = vis.kind;
    // The group itself is stored, not its contents, so the tokens keep the form in which they
    // came.
    out.tokens = TokenStream{cursor.bump()};
    return true;
  }
  if (!cursor.peek_ident("pub")) {
    out.kind = Visibility::Kind::Inherited;
    return true;
  }
  std::size_t start = cursor.pos();
  cursor.bump();
  out.kind = Visibility::Kind::Public;
  if (const Token* group = cursor.peek();
      group != nullptr && group->is_group(Delimiter::Parenthesis) &&
      is_restriction(group->children, cursor.state())) {
    cursor.bump();
    out.kind = Visibility::Kind::Restricted;
  }
  // Covers `pub` alone, or `pub` with its parentheses when they were taken as a restriction.
  out.tokens = cursor.since(start);
  return true;
}

}  // namespace parse_detail

bool Attribute::path_is(Str name) const {
  // For the name `doc`, neither `::doc`, `a::doc` nor a raw identifier matches.
  return !leading_colon && path.size() == 1 && path[0].text == name &&
         !path[0].raw;
}

}  // namespace tarnvec
