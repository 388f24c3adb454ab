// The `#[tarnvec::...]` option attributes: finding them, removing them from
// the item or field, and reading their arguments into flags.
#include <cstddef>

#include "syntax/moves.h"
#include "syntax/parse.h"
#include "syntax/printer.h"
#include "syntax/str.h"
#include "utils.h"

namespace tarnvec::utils {
namespace {

// `#[tarnvec::$kind ...]`: exactly two path segments, the first `tarnvec`.
// A leading `::` is not a segment.
bool is_option_attribute(const Attribute& attr) {
  return attr.path.size() == 2 && attr.path[0].is_ident("tarnvec");
}

bool has_kind(const Attribute& attr, Str kind) {
  return attr.path.size() >= 2 && attr.path[1].is_ident(kind);
}

Error not_an_ident_list(Str kind, const Attribute& attr) {
  String message = "#[tarnvec::";
  message += kind;
  message += "(..)] takes in a comma separated list of identifiers";
  return {tarnvec::move(message), attr.span};
}

Str macro_name(bool is_var) { return is_var ? "make_varule" : "make_ule"; }

Error unknown_derive(bool is_var, Str kind, Str argument, SpanRange span,
                     Optional<Str> meant = {}) {
  String message = "Found unknown derive attribute for #[";
  message += macro_name(is_var);
  message += "]: #[tarnvec::";
  message += kind;
  message += '(';
  message += argument;
  message += ")]";
  if (meant) {
    message += " (did you mean `";
    message += *meant;
    message += "`?)";
  }
  return {tarnvec::move(message), span};
}

// An unknown word of `derive(...)` or `skip_derive(...)`, with the accepted
// word it is nearest to, if it is near one. Only words that this macro takes
// are offered: `Serialize` under make_ule would lead to the next error.
Error unknown_word(bool is_var, Str kind, const Token& word) {
  static constexpr Str kVarDerive[] = {"Serialize", "Deserialize", "Debug",
                                       "Hash"};
  static constexpr Str kUleDerive[] = {"Debug", "Hash"};
  static constexpr Str kVarSkip[] = {"TarnMapKV", "Ord", "ToOwned", "From"};
  static constexpr Str kUleSkip[] = {"TarnMapKV", "Ord"};
  String text = to_string({word});
  Optional<Str> meant;
  if (kind == Str("derive")) {
    meant = is_var ? closest_word(text, kVarDerive, 4)
                   : closest_word(text, kUleDerive, 2);
  } else {
    meant = is_var ? closest_word(text, kVarSkip, 4)
                   : closest_word(text, kUleSkip, 2);
  }
  return unknown_derive(is_var, kind, text, span_of(word), meant);
}

// The option kinds that each macro takes on its item.
constexpr Str kVarKinds[] = {"derive", "skip_derive", "format"};
constexpr Str kUleKinds[] = {"derive", "skip_derive"};

template <std::size_t N>
constexpr std::size_t count_of(const Str (&)[N]) {
  return N;
}

// `#[tarnvec::derive(..)]`, `#[tarnvec::skip_derive(..)]` and ...
void list_kinds(String& out, bool is_var) {
  const Str* kinds = is_var ? kVarKinds : kUleKinds;
  std::size_t count = is_var ? count_of(kVarKinds) : count_of(kUleKinds);
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) out += i + 1 == count ? " and " : ", ";
    out += "#[tarnvec::";
    out += kinds[i];
    out += "(..)]";
  }
}

// An option attribute of a kind that the macro does not take on its item:
// the kind it is nearest to, where near one, and the kinds it takes.
Error unknown_kind(bool is_var, const Attribute& attr) {
  String message = "Found unknown or duplicate attribute for #[";
  message += macro_name(is_var);
  message += ']';
  String kind = attr.path[1].text.str();
  Optional<Str> meant =
      closest_word(kind, is_var ? kVarKinds : kUleKinds,
                   is_var ? count_of(kVarKinds) : count_of(kUleKinds));
  if (meant) {
    message += " (did you mean `#[tarnvec::";
    message += *meant;
    message += "(..)]`?)";
  }
  if (is_var && kind == Str("varule")) {
    message += ". #[tarnvec::varule(..)] goes on a field";
  }
  message += ". Its options are ";
  list_kinds(message, is_var);
  return {tarnvec::move(message), attr.span};
}

// Moves the attributes for which `matches` holds out of `attrs`, in order;
// the others keep their order.
template <class Predicate>
Array<Attribute> take_attributes(Array<Attribute>& attrs, Predicate matches) {
  Array<Attribute> taken;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < attrs.size(); ++i) {
    if (matches(attrs[i])) {
      taken.push_back(tarnvec::move(attrs[i]));
    } else {
      if (kept != i) attrs[kept] = tarnvec::move(attrs[i]);
      ++kept;
    }
  }
  attrs.resize(kept);
  return taken;
}

Array<Attribute> take_kind(Array<Attribute>& attrs, Str kind) {
  return take_attributes(
      attrs, [kind](const Attribute& attr) { return has_kind(attr, kind); });
}

}  // namespace

Array<Attribute> extract_tarnvec_attributes(Array<Attribute>& attrs) {
  return take_attributes(attrs, is_option_attribute);
}

Expected<Array<Token>> extract_parenthetical_tarnvec_attrs(
    Array<Attribute>& attrs, Str kind) {
  Array<Token> words;
  Optional<Error> error;
  // Every malformed attribute is still removed; the last one is reported.
  for (const Attribute& attr : take_kind(attrs, kind)) {
    Expected<IdentListAttribute> list = IdentListAttribute::parse(attr);
    if (list) {
      for (Token& word : list->idents) words.push_back(tarnvec::move(word));
    } else {
      error = not_an_ident_list(kind, attr);
    }
  }
  if (error) return tarnvec::move(*error);
  return words;
}

Expected<Optional<TokenStream>> extract_single_tt_attr(Array<Attribute>& attrs,
                                                       Str kind) {
  Optional<TokenStream> result;
  Optional<Error> error;
  for (const Attribute& attr : take_kind(attrs, kind)) {
    if (result) {
      error = Error{
          "Can only specify a single VarTarnVecFormat via "
          "#[tarnvec::format(..)]",
          attr.span};
      continue;
    }
    Expected<TokenStream> tokens = parse_paren_args(attr);
    if (tokens) {
      result = tarnvec::move(*tokens);
    } else {
      error = not_an_ident_list(kind, attr);
    }
  }
  if (error) return tarnvec::move(*error);
  return result;
}

Expected<TarnVecAttrs> extract_attributes_common(Array<Attribute>& attrs,
                                                 SpanRange span, bool is_var) {
  // From here on `attrs` holds no option attribute, whatever happens below.
  Array<Attribute> options = extract_tarnvec_attributes(attrs);

  Expected<Array<Token>> derive_words =
      extract_parenthetical_tarnvec_attrs(options, "derive");
  if (!derive_words) return derive_words.error();
  Expected<Array<Token>> skip_words =
      extract_parenthetical_tarnvec_attrs(options, "skip_derive");
  if (!skip_words) return skip_words.error();

  // An empty format list has no tokens to point at; the attribute stands in.
  SpanRange format_span;
  for (const Attribute& attr : options) {
    if (has_kind(attr, "format")) {
      format_span = attr.span;
      break;
    }
  }
  Expected<Optional<TokenStream>> format =
      extract_single_tt_attr(options, "format");
  if (!format) return format.error();

  if (!options.empty()) return unknown_kind(is_var, options.front());

  TarnVecAttrs result;
  for (const Token& word : *derive_words) {
    bool serde = word.is_ident("Serialize") || word.is_ident("Deserialize");
    if (serde && !result.serde_word) result.serde_word = word;
    if (word.is_ident("Serialize")) {
      result.serialize = true;
    } else if (word.is_ident("Deserialize")) {
      result.deserialize = true;
    } else if (word.is_ident("Debug")) {
      result.debug = true;
    } else if (word.is_ident("Hash")) {
      result.hash = true;
    } else {
      return unknown_word(is_var, "derive", word);
    }
  }
  for (const Token& word : *skip_words) {
    if (word.is_ident("TarnMapKV")) {
      result.skip_kv = true;
    } else if (word.is_ident("Ord")) {
      result.skip_ord = true;
    } else if (is_var && word.is_ident("ToOwned")) {
      result.skip_toowned = true;
    } else if (is_var && word.is_ident("From")) {
      result.skip_from = true;
    } else {
      return unknown_word(is_var, "skip_derive", word);
    }
  }

  if (format->has_value()) {
    if (!is_var) {
      const TokenStream& tokens = **format;
      return unknown_derive(is_var, "format", to_string(tokens),
                            tokens.empty() ? format_span : span_of(tokens));
    }
    if ((*format)->empty()) {
      return Error{
          "#[tarnvec::format(..)] needs the index type of the container "
          "format, such as #[tarnvec::format(tarnvec::vecs::Index32)]",
          format_span};
    }
    // The format is the index type argument of the companion's tail; tokens
    // that are not one type would make a companion that cannot be read.
    // A type nested too deeply keeps the parser's own message.
    if (Expected<Type> type = parse_type(**format); !type) {
      if (type.error().message == kTooDeepMessage) return type.error();
      return Error{
          "#[tarnvec::format(..)] takes in one type, the index type of the "
          "container format, such as "
          "#[tarnvec::format(tarnvec::vecs::Index32)]",
          span_of(**format)};
    }
    result.var_format = tarnvec::move(*format);
  }

  if ((result.serialize || result.deserialize) && !is_var) {
    return Error{
        "#[make_ule] does not support #[tarnvec::derive(Serialize, "
        "Deserialize)]",
        span};
  }
  return result;
}

Optional<Error> take_unprefixed_option(Array<Attribute>& attrs, bool is_var) {
  for (std::size_t i = 0; i < attrs.size(); ++i) {
    const Attribute& attr = attrs[i];
    // `derive` without the namespace is the compiler's own.
    if (attr.leading_colon || attr.path.size() != 1 ||
        !(attr.path[0].is_ident("skip_derive") ||
          (is_var && attr.path[0].is_ident("format")))) {
      continue;
    }
    String kind = attr.path[0].text.str();
    String message = "cannot find attribute `";
    message += kind;
    message += "`: the option of #[";
    message += macro_name(is_var);
    message += "] is written #[tarnvec::";
    message += kind;
    message += '(';
    message += attr.style == Attribute::Style::List ? to_string(attr.args)
                                                    : String("..");
    message += ")]";
    Error error{tarnvec::move(message), span_of(attr.path[0])};
    attrs.erase(&attrs[i]);
    return error;
  }
  return {};
}

Expected<Optional<Token>> extract_field_attributes(Array<Attribute>& attrs) {
  Array<Attribute> options = extract_tarnvec_attributes(attrs);

  Expected<Array<Token>> names =
      extract_parenthetical_tarnvec_attrs(options, "varule");
  if (!names) return names.error();
  if (names->size() > 1) {
    return Error{"Found multiple #[tarnvec::varule()] on one field",
                 span_of((*names)[1])};
  }
  if (!options.empty()) {
    return Error{
        "Found unusable #[tarnvec::] attrs on field, only "
        "#[tarnvec::varule()] supported",
        options.front().span};
  }
  if (names->empty()) return Optional<Token>();
  return Optional<Token>(tarnvec::move(names->front()));
}

}  // namespace tarnvec::utils
