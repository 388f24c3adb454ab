// Conditional compilation inside an item that an attribute macro rewrites.
//
// An attribute macro receives the item before the compiler strips the
// `#[cfg]`d-out fields and variants, so it would generate code for members
// that do not exist in the compiled item (a validator that accepts a variant
// that is gone). Such items must be configured as a whole.

#include "syntax/moves.h"
#include "syntax/str.h"
#include "utils.h"

namespace tarnvec::utils {
namespace {

// Splits `tokens` at its top-level commas; empty pieces are dropped.
Array<TokenStream> split_at_commas(const TokenStream& tokens) {
  Array<TokenStream> pieces(1);
  for (const Token& token : tokens) {
    if (token.is_punct(',')) {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(token);
    }
  }
  if (pieces.back().empty()) pieces.pop_back();
  return pieces;
}

// The identifiers of the path that starts an attribute body (`a::b(...)`
// gives `a`, `b`), skipping a leading `::`; the group after it, if any.
struct AttributeBody {
  Array<const Token*> path;
  const Token* group = nullptr;
};

AttributeBody read_body(const TokenStream& raw) {
  const TokenStream& tokens = look_through(raw);
  AttributeBody body;
  for (const Token& token : tokens) {
    if (token.is_ident()) {
      body.path.push_back(&token);
    } else if (token.is_punct(':')) {
      continue;
    } else {
      if (token.is_group()) body.group = &token;
      break;
    }
  }
  return body;
}

// Whether one of the attributes that a `cfg_attr(predicate, attrs...)`
// applies is one of the `tarnvec::` option attributes (which the macro reads
// before the compiler would apply them), a `cfg` when `with_cfg` is set, or a
// nested `cfg_attr` applying either.
bool applies_cfg_or_option(const TokenStream& cfg_attr_args, bool with_cfg) {
  Array<TokenStream> pieces = split_at_commas(look_through(cfg_attr_args));
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    AttributeBody body = read_body(pieces[i]);
    if (body.path.empty()) continue;
    const Token& first = *body.path[0];
    if (with_cfg && body.path.size() == 1 && first.is_ident("cfg")) return true;
    if (body.path.size() >= 2 && first.is_ident("tarnvec")) return true;
    if (body.path.size() == 1 && first.is_ident("cfg_attr") &&
        body.group != nullptr &&
        applies_cfg_or_option(body.group->children, with_cfg)) {
      return true;
    }
  }
  return false;
}

Optional<Error> check_attrs(const Array<Attribute>& attrs, Str macro_name,
                            Str member) {
  for (const Attribute& attr : attrs) {
    const char* rule = nullptr;
    if (attr.path_is("cfg")) {
      rule = "#[cfg] on ";
    } else if (attr.path_is("cfg_attr") &&
               attr.style == Attribute::Style::List &&
               applies_cfg_or_option(attr.args, true)) {
      rule = "a #[cfg_attr] that applies #[cfg] or a tarnvec option on ";
    }
    if (rule == nullptr) continue;
    String message = "#[";
    message += macro_name;
    message += "] does not support ";
    message += rule;
    message += member;
    message += ": the item must be configured as a whole";
    return Error{tarnvec::move(message), attr.span};
  }
  return kNone;
}

Optional<Error> check_fields(const Fields& fields, Str macro_name) {
  for (const Field& field : fields.fields) {
    if (Optional<Error> error =
            check_attrs(field.attrs, macro_name, "a field")) {
      return error;
    }
  }
  return kNone;
}

}  // namespace

// The tokens inside an invisible group (a `macro_rules!` fragment), else the
// stream itself.
const TokenStream& look_through(const TokenStream& tokens) {
  if (tokens.size() == 1 && tokens[0].is_group(Delimiter::None)) {
    return look_through(tokens[0].children);
  }
  return tokens;
}

bool applies_option(const Attribute& attr) {
  return attr.path_is("cfg_attr") && attr.style == Attribute::Style::List &&
         applies_cfg_or_option(attr.args, false);
}

Optional<Error> find_member_cfg(const DeriveInput& input, Str macro_name) {
  if (Optional<Error> error = check_fields(input.fields, macro_name)) {
    return error;
  }
  for (const Variant& variant : input.variants) {
    if (Optional<Error> error =
            check_attrs(variant.attrs, macro_name, "a variant")) {
      return error;
    }
    if (Optional<Error> error = check_fields(variant.fields, macro_name)) {
      return error;
    }
  }
  return kNone;
}

}  // namespace tarnvec::utils
