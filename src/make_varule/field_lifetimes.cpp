// Lifetimes that a field's type uses and the struct does not declare.

#include "make_varule/field_checks.h"
#include "syntax/moves.h"
#include "syntax/printer.h"
#include "syntax/quote.h"
#include "syntax/str.h"
#include "utils.h"

namespace tarnvec::make_varule {
namespace {

// The first lifetime in `tokens` (a `'` followed by its name) that is not
// `'static`, `'_` or one of `declared`, as its two tokens. A block (an
// array's length, a const argument) may hold labels, which are no
// lifetimes, and is not looked into.
Optional<TokenStream> find_undeclared(const TokenStream& tokens,
                                      const Array<GenericParam>& declared) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.is_group(Delimiter::Brace)) continue;
    if (token.is_group()) {
      if (Optional<TokenStream> found =
              find_undeclared(token.children, declared)) {
        return found;
      }
      continue;
    }
    if (!token.is_punct('\'') || i + 1 == tokens.size() ||
        !tokens[i + 1].is_ident()) {
      continue;
    }
    const Token& name = tokens[i + 1];
    if (name.is_ident("static") || name.is_ident("_")) continue;
    bool known = false;
    for (const GenericParam& param : declared) {
      if (param.kind == GenericParam::Kind::Lifetime &&
          param.name.text == name.text) {
        known = true;
      }
    }
    if (!known) return TokenStream(&tokens[i], &tokens[i] + 2);
  }
  return kNone;
}

// A type that binds lifetimes of its own (`for<'x> fn(&'x u8)`).
bool binds_lifetimes(const TokenStream& tokens) {
  for (const Token& token : tokens) {
    if (token.is_ident("for")) return true;
    if (token.is_group() && binds_lifetimes(token.children)) return true;
  }
  return false;
}

// `<'a>` after the item's name in the tokens it is written back from.
void declare_on_item(DeriveInput& input, const TokenStream& lifetime) {
  TokenStream list = quote(R"rust(<$lt>)rust", {{"lt", lifetime}});
  TokenStream& head = input.head;
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i].is_ident() && head[i].span == input.ident.span &&
        head[i].text == input.ident.text) {
      head.insert(&head[i] + 1, list.begin(), list.end());
      return;
    }
  }
}

}  // namespace

Optional<Error> check_field_lifetimes(DeriveInput& input) {
  const Array<GenericParam>& declared = input.generics.params;
  for (const Field& field : input.fields.fields) {
    // A macro call's arguments are not a type yet.
    if (field.ty.kind == Type::Kind::Macro ||
        binds_lifetimes(field.ty.tokens)) {
      continue;
    }
    Optional<TokenStream> lifetime = find_undeclared(field.ty.tokens, declared);
    if (!lifetime) continue;
    String name = utils::written_name(input.ident);
    String used = to_string(*lifetime);
    String message = "#[make_varule] field type uses the lifetime `";
    message += used;
    message += "`, which `";
    message += name;
    if (declared.empty()) {
      message += "` does not declare: write `struct ";
      message += name;
      message += '<';
      message += used;
      message += ">`";
      if (!input.generics.has_list) declare_on_item(input, *lifetime);
    } else {
      message += "` does not declare: use the struct's lifetime `";
      message += to_string(declared[0].lifetime);
      message += "` here";
    }
    return Error{tarnvec::move(message), span_of(*lifetime)};
  }
  return kNone;
}

}  // namespace tarnvec::make_varule
