// Field types that plainly hold variable-length data: the standard owned and
// borrowed forms that #[make_varule] stores, which no fixed-size byte form
// can hold. Refusing them by name gives one error at the field instead of
// the unsatisfied trait bounds that every use of the type would raise.
#include "syntax/moves.h"
#include "syntax/printer.h"
#include "utils.h"

namespace tarnvec::utils {
namespace {

// `String`, `Vec<..>`, `Box<..>`, `Cow<..>`, written alone or from the
// standard library's root (`std::string::String`, `::alloc::vec::Vec<T>`).
bool is_standard_variable_length_path(const Type& ty) {
  const PathSegment* last = standard_last_segment(ty);
  if (last == nullptr) return false;
  if (last->ident.is_ident("String")) {
    return last->args_kind == PathSegment::Args::None;
  }
  return last->args_kind == PathSegment::Args::AngleBracketed &&
         (last->ident.is_ident("Vec") || last->ident.is_ident("Box") ||
          last->ident.is_ident("Cow"));
}

}  // namespace

const PathSegment* standard_last_segment(const Type& ty) {
  if (ty.kind != Type::Kind::Path || !ty.qself.empty() ||
      ty.path.segments.empty()) {
    return nullptr;
  }
  const Array<PathSegment>& segments = ty.path.segments;
  if (segments.size() > 1) {
    const Token& root = segments[0].ident;
    if (!root.is_ident("std") && !root.is_ident("alloc")) return nullptr;
  } else if (ty.path.leading_colon) {
    return nullptr;
  }
  return &segments[segments.size() - 1];
}

bool is_variable_length(const Type& ty) {
  switch (ty.kind) {
    case Type::Kind::Reference:
    case Type::Kind::Slice:
      return true;
    case Type::Kind::Path:
      if (ty.qself.empty() && !ty.path.leading_colon &&
          ty.path.segments.size() == 1 &&
          ty.path.segments[0].args_kind == PathSegment::Args::None &&
          ty.path.segments[0].ident.is_ident("str")) {
        return true;
      }
      return is_standard_variable_length_path(ty);
    case Type::Kind::Paren:
      return is_variable_length(ty.elems[0]);
    default:
      return false;
  }
}

Optional<Error> find_variable_length_field(const Fields& fields, Str macro_name,
                                           Str varule_name) {
  for (const Field& field : fields.fields) {
    if (!is_variable_length(field.ty)) continue;
    String message = macro_name;
    message += " cannot store `";
    message += to_string(field.ty.tokens);
    message +=
        "`: it has no fixed-size byte form. A struct with variable-length "
        "fields takes #[make_varule(";
    message += varule_name;
    message += ")]";
    return Error{tarnvec::move(message), span_of(field.ty.tokens)};
  }
  return {};
}

}  // namespace tarnvec::utils
