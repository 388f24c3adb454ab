// Unsized fields whose elements are variable-length values themselves.

#include "make_varule/field_checks.h"
#include "syntax/moves.h"
#include "syntax/printer.h"
#include "syntax/str.h"
#include "utils.h"

namespace tarnvec::make_varule {
namespace {

// The segment's only type argument, or nothing.
const Type* type_argument(const PathSegment& segment) {
  if (segment.args_kind != PathSegment::Args::AngleBracketed) return nullptr;
  const Type* found = nullptr;
  for (const GenericArgument& arg : segment.args) {
    if (arg.kind != GenericArgument::Kind::Type) continue;
    if (found != nullptr) return nullptr;
    found = &arg.type[0];
  }
  return found;
}

Optional<String> stored_form(const Type& ty);

// How a slice of `elem` is stored: a `VarTarnSlice` of variable-length
// elements, a plain slice of the types that are their own byte form, and a
// `TarnSlice` of the other fixed-size ones.
String slice_form(const Type& elem) {
  if (Optional<String> inner = stored_form(elem)) {
    return "VarTarnSlice<" + *inner + ">";
  }
  const TokenStream& tokens = elem.tokens;
  if (tokens.size() == 1 &&
      (tokens[0].is_ident("u8") || tokens[0].is_ident("i8") ||
       tokens[0].is_ident("bool"))) {
    return "[" + to_string(tokens) + "]";
  }
  return "TarnSlice<" + to_string(tokens) + ">";
}

// The form behind a pointer (`Box`, `Cow`, a reference): `str` or a slice,
// read as the field classification reads the pointee of a field.
Optional<String> pointee_form(const Type& ty) {
  Expected<OwnULETy> own = OwnULETy::new_(ty, "");
  if (!own) return kNone;
  if (own->kind == OwnULETy::Kind::Str) return String("str");
  return slice_form(*own->elem);
}

// The unsized byte form of a variable-length value of type `ty`, written as
// a user names it, or nothing when `ty` is not one of the standard forms.
Optional<String> stored_form(const Type& ty) {
  switch (ty.kind) {
    case Type::Kind::Reference:
      return pointee_form(ty.elems[0]);
    case Type::Kind::Slice:
      return pointee_form(ty);
    case Type::Kind::Paren:
      return stored_form(ty.elems[0]);
    case Type::Kind::Path:
      break;
    default:
      return kNone;
  }
  const PathSegment* segment = utils::standard_last_segment(ty);
  if (segment == nullptr) return kNone;
  const Token& ident = segment->ident;
  if (ident.is_ident("String") || ident.is_ident("str")) {
    if (segment->args_kind != PathSegment::Args::None) return kNone;
    return String("str");
  }
  const Type* arg = type_argument(*segment);
  if (arg == nullptr) return kNone;
  if (ident.is_ident("Vec")) return slice_form(*arg);
  if (ident.is_ident("Box") || ident.is_ident("Cow")) return pointee_form(*arg);
  return kNone;
}

// The element type of a field kept as a slice or `TarnSlice`, if any.
const Type* element_type(const UnsizedFieldKind& kind) {
  using Tag = UnsizedFieldKind::Tag;
  switch (kind.tag) {
    case Tag::TarnVec:
      return kind.ty;
    case Tag::Cow:
    case Tag::VarTarnCow:
    case Tag::Growable:
    case Tag::Boxed:
    case Tag::Ref:
      return kind.own.kind == OwnULETy::Kind::Slice ? kind.own.elem : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

Optional<Error> check_nested_lengths(const Array<UnsizedField>& unsized,
                                     const Generics& generics) {
  for (const UnsizedField& field : unsized) {
    const Type* elem = element_type(field.kind);
    if (elem == nullptr) continue;
    Optional<String> form = stored_form(*elem);
    if (!form) continue;
    bool declared = !generics.params.empty();
    String lifetime =
        declared ? to_string(generics.params[0].lifetime) : String("'a");
    const TokenStream& ty = field.field.field->ty.tokens;
    String message = "#[make_varule] cannot store `";
    message += to_string(ty);
    message += "`: its elements `";
    message += to_string(elem->tokens);
    message +=
        "` have variable length, and a slice holds only fixed-size byte "
        "forms. Write the field as `VarTarnVec<";
    message += lifetime;
    message += ", ";
    message += *form;
    message += ">`";
    if (!declared) message += ", with `<'a>` on the struct";
    return Error{tarnvec::move(message), span_of(ty)};
  }
  return kNone;
}

}  // namespace tarnvec::make_varule
