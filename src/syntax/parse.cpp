// The entry points of parse.h over the internal parsers.

#include "syntax/parse.h"

#include "syntax/parse_cursor.h"

namespace tarnvec {

using parse_detail::Cursor;
using parse_detail::ParseState;

namespace {

// Looks through invisible groups that wrap the whole stream (an `item`
// fragment; the answer leaves them out, see invisible_groups.h). Null when
// they nest deeper than kMaxNesting.
const TokenStream* unwrap_invisible(const TokenStream& tokens,
                                    ParseState& state) {
  const TokenStream* current = &tokens;
  int levels = 0;
  while (current->size() == 1 && (*current)[0].is_group(Delimiter::None)) {
    // Up to kMaxNesting groups are opened, and meeting one more gives null. The walk leaves
    // state.depth alone, so these wrappers use up none of the levels the parser may recurse.
    if (++levels > kMaxNesting) return nullptr;
    state.last_span = (*current)[0].span;
    current = &(*current)[0].children;
  }
  return current;
}

Error nesting_error(const TokenStream& tokens) {
  // tokens[0] exists: unwrap_invisible returns null only after it has gone through groups, the
  // first of which is the single token of this stream.
  return Error{kTooDeepMessage, SpanRange{tokens[0].span, tokens[0].span}};
}

Expected<DeriveInput> parse_derive_input_to(const TokenStream& tokens,
                                            int max_depth) {
  ParseState state;
  // Sets the limit for the parser's recursion alone; unwrap_invisible counts against kMaxNesting
  // for generated items too.
  state.max_depth = max_depth;
  DeriveInput input;
  const TokenStream* item = unwrap_invisible(tokens, state);
  if (item == nullptr) return nesting_error(tokens);
  Cursor cursor(*item, state);
  if (!parse_detail::parse_item(cursor, input)) return state.error;
  return input;
}

}  // namespace

Expected<DeriveInput> parse_derive_input(const TokenStream& tokens) {
  return parse_derive_input_to(tokens, kMaxNesting);
}

Expected<DeriveInput> parse_generated_derive_input(const TokenStream& tokens) {
  return parse_derive_input_to(tokens, kMaxNesting + kGeneratedNestingRoom);
}

Expected<Token> parse_single_ident(const TokenStream& tokens) {
  ParseState state;
  const TokenStream* inner = unwrap_invisible(tokens, state);
  if (inner == nullptr) return nesting_error(tokens);
  Cursor cursor(*inner, state);
  Token ident;
  if (!parse_detail::parse_ident(cursor, ident) || !cursor.expect_end()) {
    return state.error;
  }
  return ident;
}

Expected<Type> parse_type(const TokenStream& tokens) {
  ParseState state;
  // The cursor starts on the tokens as given: an invisible group around the whole type is left for
  // the type parser to meet.
  Cursor cursor(tokens, state);
  Type ty;
  if (!parse_detail::parse_type(cursor, ty, true) || !cursor.expect_end()) {
    return state.error;
  }
  return ty;
}

Expected<Array<Token>> parse_ident_list_args(const Attribute& attr) {
  // The style is tested first because parse_attr_content sets list_delimiter for a List alone;
  // `#[path]` and `#[path = x]` stop here.
  if (attr.style != Attribute::Style::List ||
      attr.list_delimiter != Delimiter::Parenthesis) {
    return Error{"expected parentheses", attr.span};
  }
  ParseState state;
  state.last_span = attr.span.last;
  Cursor cursor(attr.args, state);
  Array<Token> idents;
  while (!cursor.at_end()) {
    Token& ident = idents.emplace_back();
    if (!parse_detail::parse_ident(cursor, ident)) return state.error;
    // With `a, b,` the comma after `b` is eaten and the loop then finds the end; `a b` fails for
    // want of a comma, and empty parentheses give an empty list.
    if (!cursor.at_end() && !cursor.eat_punct(',')) {
      cursor.fail_expected("`,`");
      return state.error;
    }
  }
  return idents;
}

Expected<TokenStream> parse_paren_args(const Attribute& attr) {
  if (attr.style != Attribute::Style::List ||
      attr.list_delimiter != Delimiter::Parenthesis) {
    return Error{"expected parentheses", attr.span};
  }
  return attr.args;
}

Optional<String> parse_single_literal(const TokenStream& tokens) {
  ParseState state;
  const TokenStream* inner = unwrap_invisible(tokens, state);
  if (inner == nullptr) return kNone;
  if (inner->size() == 1 && (*inner)[0].is_literal())
    return (*inner)[0].text.str();
  if (inner->size() == 2 && (*inner)[0].is_punct('-') &&
      (*inner)[1].is_literal()) {
    Str text = (*inner)[1].text;
    // The first character tells a number from other literals: `-` and `1` give "-1", while `-`
    // before a string, whose text starts with a quote, gives nothing.
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') return "-" + text;
  }
  return kNone;
}

}  // namespace tarnvec
