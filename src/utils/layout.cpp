// The struct layout helpers: `repr` reading, field addressing, companion
// struct shapes and the per-field size and offset constants.
#include "syntax/moves.h"
#include "syntax/parse.h"
#include "syntax/printer.h"
#include "syntax/quote.h"
#include "syntax/str.h"
#include "utils.h"

namespace tarnvec::utils {

// Flags add up over all `repr` attributes, so `#[repr(C)]` followed by `#[repr(packed)]` sets the
// same two flags as `#[repr(C, packed)]`. Words without a flag here are passed over and raise no
// error.
ReprInfo ReprInfo::compute(const Array<Attribute>& attrs) {
  ReprInfo info;
  for (const Attribute& attr : attrs) {
    if (!attr.path_is("repr")) continue;
    // `repr(align(8))`, `repr(packed(2))` and a bare `repr` are not plain
    // identifier lists; such an attribute says nothing about these flags.
    Expected<IdentListAttribute> list = IdentListAttribute::parse(attr);
    if (!list) continue;
    for (const Token& ident : list->idents) {
      if (ident.is_ident("C") || ident.is_ident("c")) {
        info.c = true;
      } else if (ident.is_ident("transparent")) {
        info.transparent = true;
      } else if (ident.is_ident("packed")) {
        info.packed = true;
      } else if (ident.is_ident("u8")) {
        info.u8 = true;
      }
    }
  }
  return info;
}

bool ReprInfo::cpacked_or_transparent() const {
  // `packed` counts only together with `C`: `repr(packed)` alone gives false, `repr(C, packed)`
  // and `repr(transparent)` give true.
  return (c && packed) || transparent;
}

// The error is handed on as it came; `compute` drops it and skips the attribute, while the option
// readers put their own message in its place.
Expected<IdentListAttribute> IdentListAttribute::parse(const Attribute& attr) {
  Expected<Array<Token>> idents = parse_ident_list_args(attr);
  if (!idents) return idents.error();
  return IdentListAttribute{tarnvec::move(*idents)};
}

FieldInfo FieldInfo::new_for_field(const Field& field, std::size_t index) {
  FieldInfo info;
  if (field.named) {
    info.accessor.push_back(field.ident);
  } else {
    info.accessor.push_back(make_int_literal(index));
  }
  // Borrowed, not copied: the `Field` must outlive this info and stay at the same address, so the
  // array that holds it must not grow meanwhile.
  info.field = &field;
  info.index = index;
  return info;
}

Array<FieldInfo> FieldInfo::make_list(const Field* fields, std::size_t count) {
  Array<FieldInfo> list;
  list.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    list.push_back(new_for_field(fields[i], i));
  }
  return list;
}

Array<FieldInfo> FieldInfo::make_list(const Array<Field>& fields) {
  return make_list(fields.data(), fields.size());
}

// A tuple field has no name to use, so index 2 yields `field_2`, whereas its accessor is the
// literal `2`.
TokenStream FieldInfo::getter() const {
  if (field->named) return {field->ident};
  return {suffixed_ident("field", index, field->span.first)};
}

// Empty for a tuple field, so the result can go before a type in either kind of struct: `a: u8` or
// just `u8`.
TokenStream FieldInfo::setter() const {
  if (!field->named) return {};
  return {field->ident, make_punct(':')};
}

String FieldInfo::getter_doc_name() const {
  if (field->named) {
    return "the unsized `" + to_string(TokenStream{field->ident}) + "` field";
  }
  return "tuple struct field #" + decimal(index);
}

SpanId type_span(const Type& ty) {
  // The empty check keeps `tokens[0]` in range.
  return ty.tokens.empty() ? kCallSite : ty.tokens[0].span;
}

Token FieldInfo::name_literal() const {
  // `text` holds no raw prefix, so a field `r#type` is named "type" here; `written_name` is the
  // one that puts `r#` back.
  if (field->named) return make_string_literal(field->ident.text.view());
  return make_string_literal(decimal(index));
}

String FieldInfo::debug_string() const {
  String field_text;
  // A null `field` is accepted here and prints as empty text; the other methods dereference it
  // unchecked.
  if (field != nullptr) {
    TokenStream declaration = field->vis.tokens;
    append(declaration, setter());
    append(declaration, field->ty.tokens);
    field_text = to_string(declaration);
  }
  return "FieldInfo { accessor: " + to_string(accessor) +
         ", field: " + field_text + ", index: " + decimal(index) + " }";
}

// Either way the struct has no padding of its own: one field shares its layout with the struct,
// and any other count, zero included, is packed in declaration order.
TokenStream repr_for(const Fields& fields) {
  if (fields.fields.size() == 1) return quote("transparent");
  return quote("C, packed");
}

TokenStream semi_for(const Fields& fields) {
  if (fields.kind == FieldsKind::Unnamed) return quote(";");
  return {};
}

String written_name(const Token& ident) {
  return ident.raw ? "r#" + ident.text : ident.text.str();
}

Token suffixed_ident(Str name, std::size_t suffix, SpanId span) {
  String text;
  // One underscore plus the 20 digits of the largest 64-bit number, 18446744073709551615.
  text.reserve(name.size() + 21);
  text += name;
  text += '_';
  text.append_decimal(suffix);
  return make_ident(text, span);
}

TokenStream wrap_field_inits(const Array<TokenStream>& inits,
                             const Fields& fields) {
  if (fields.kind == FieldsKind::Unit) {
    internal_error(
        "internal error: entered unreachable code: #[make_(var)ule] should "
        "have already checked that there are fields");
  }
  TokenStream body;
  for (std::size_t i = 0; i < inits.size(); ++i) {
    if (i > 0) body.push_back(make_punct(','));
    append(body, inits[i]);
  }
  Delimiter delimiter = fields.kind == FieldsKind::Named
                            ? Delimiter::Brace
                            : Delimiter::Parenthesis;
  // Not `return {group}`: an initializer list would copy the whole group.
  TokenStream wrapped;
  wrapped.push_back(make_group(delimiter, tarnvec::move(body)));
  return wrapped;
}

// Each offset constant marks the end of its field, which is the start of the next. Sizes 1 and 4
// give offsets 1 and 5. The returned token names the last one, hence the total size, or the zero
// constant when there are no fields.
Pair<TokenStream, Token> generate_per_field_offsets(
    const Array<FieldInfo>& fields, bool fields_are_asule,
    PerFieldCode per_field_code) {
  // The constants stand in a body where the field types are resolved too, so
  // their names carry the reserved prefix, which the engine refuses in its
  // input: a user's `ZERO` or `SIZE_0` in a field type keeps meaning the
  // user's constant.
  TokenStream code = quote(R"rust(const __TARNVEC_ZERO: usize = 0;)rust");
  Token prev = make_ident("__TARNVEC_ZERO");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldInfo& info = fields[i];
    const TokenStream& field_ty = info.field->ty.tokens;
    // Declared outside the `if` because `ty` may refer to it until the quoting below is done.
    TokenStream asule_ty;
    if (fields_are_asule) {
      // Carrying the span of the field's type makes a missing `AsULE` impl show up at that type.
      asule_ty =
          quote_at(type_span(info.field->ty),
                   R"rust(<$field_ty as __tarnvec_ule::AsULE>::ULE)rust",
                   {{"field_ty", field_ty}});
    }
    const TokenStream& ty = fields_are_asule ? asule_ty : field_ty;
    Token offset =
        suffixed_ident("__TARNVEC_OFFSET", i, info.field->span.first);
    Token size = suffixed_ident("__TARNVEC_SIZE", i, info.field->span.first);
    // `prev` still names this field's start here. The returned code is placed after both
    // constants, so it may use `size`.
    TokenStream per_field = per_field_code(info, prev, size);
    quote_into(code, R"rust(
        ;
        const $size: usize = __tarnvec_mem::size_of::<$ty>();
        const $offset: usize = $prev + $size;
        $per_field ;
    )rust",
               {{"size", size},
                {"ty", ty},
                {"offset", offset},
                {"prev", prev},
                {"per_field", tarnvec::move(per_field)}});
    // Must follow the quoting, which needs the old `prev` and an `offset` not yet moved from.
    prev = tarnvec::move(offset);
  }
  return {tarnvec::move(code), tarnvec::move(prev)};
}

}  // namespace tarnvec::utils
