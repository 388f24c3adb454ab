// Parsed items written back as tokens.

#include "syntax/moves.h"
#include "syntax/parse.h"

namespace tarnvec {
namespace {

// Turns parsed items back into one token stream by joining the pieces they hold: attributes first,
// then the remaining tokens, with a body rebuilt as a nested group. The const inputs stay
// unchanged, since append shares or copies their tokens.
void append_attrs(TokenStream& out, const Array<Attribute>& attrs) {
  for (const Attribute& attr : attrs) append(out, attr.tokens);
}

}  // namespace

TokenStream to_tokens(const Field& field) {
  TokenStream out;
  append_attrs(out, field.attrs);
  append(out, field.rest);
  return out;
}

TokenStream to_tokens(const DeriveInput& input) {
  TokenStream out;
  append_attrs(out, input.attrs);
  append(out, input.head);
  // Without a body group, variants and fields are not written at all.
  if (input.has_body_group) {
    TokenStream body;
    if (input.kind == DataKind::Enum) {
      for (const Variant& variant : input.variants) {
        append_attrs(body, variant.attrs);
        // No separator is added here, so any comma must already be in `rest`.
        append(body, variant.rest);
      }
    } else {
      for (const Field& field : input.fields.fields) {
        append_attrs(body, field.attrs);
        append(body, field.rest);
      }
    }
    // Built even when `body` is empty, so empty delimiters survive.
    Token group;
    group.kind = TokenKind::Group;
    group.delimiter = input.body_delimiter;
    group.span = input.body_span;
    group.children = tarnvec::move(body);
    out.push_back(tarnvec::move(group));
  }
  append(out, input.tail);
  return out;
}

}  // namespace tarnvec
