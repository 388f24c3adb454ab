// Classification of one field's declared type into an unsized kind, and the
// tokens that each kind contributes to the companion and its encoder.
#include "make_varule/unsized_field.h"

#include "syntax/moves.h"
#include "syntax/printer.h"
#include "syntax/quote.h"

namespace tarnvec::make_varule {

namespace {

using Tag = UnsizedFieldKind::Tag;

// The error type carries a span; classification has none to give, so the
// message travels with the call site and the caller places it.
Error message(String text) { return {tarnvec::move(text), {}}; }

// Covers listed names with the wrong generics as well as unknown ones: `Cow<str>`, lacking a
// lifetime, is refused with this text.
constexpr const char* kNotAcceptedName =
    "Can only automatically detect corresponding VarULE types for path types "
    "that are Cow, TarnVec, VarTarnVec, Box, String, or Vec";
constexpr const char* kMultiSegment =
    "Can only automatically detect corresponding VarULE types for path types "
    "with a single path segment";
constexpr const char* kParenthesized =
    "Can only automatically detect corresponding VarULE types for path types "
    "with none or angle bracketed generics";
constexpr const char* kArguments =
    "Can only automatically detect corresponding VarULE types for path types "
    "with at most one lifetime and at most one generic parameter. "
    "VarTarnVecFormat\n            types are not currently supported";
constexpr const char* kNotPathOrReference =
    "Can only automatically detect corresponding VarULE types for path and "
    "reference types";

// `str` parses as an ordinary path, so it is recognised by spelling alone: one bare segment with
// no qself, leading colon or generics. `core::primitive::str` has three segments and does not
// match.
bool is_plain_str(const Type& ty) {
  return ty.kind == Type::Kind::Path && ty.qself.empty() &&
         !ty.path.leading_colon && ty.path.segments.size() == 1 &&
         ty.path.segments[0].args_kind == PathSegment::Args::None &&
         ty.path.segments[0].ident.is_ident("str");
}

UnsizedFieldKind with_own(Tag tag, OwnULETy own) {
  UnsizedFieldKind kind;
  kind.tag = tag;
  kind.own = own;
  return kind;
}

// Stores the address of `ty`, not a copy, so the parsed type must outlive the returned kind. The
// methods below dereference `ty` without a check, and only for the tags built here: TarnVec,
// VarTarnVec and Custom.
UnsizedFieldKind with_type(Tag tag, const Type& ty) {
  UnsizedFieldKind kind;
  kind.tag = tag;
  kind.ty = &ty;
  return kind;
}

// `Name<...>`: at most one lifetime and exactly one type argument.
Expected<UnsizedFieldKind> classify_angle_bracketed(
    const PathSegment& segment) {
  const GenericArgument* lifetime = nullptr;
  const Type* elem = nullptr;
  for (const GenericArgument& arg : segment.args) {
    // A repeated lifetime or type fails its null test and falls to the error branch, as does a
    // const, an associated item or a constraint. `Cow<'a, str>` passes with `lifetime` at `'a` and
    // `elem` at `str`.
    if (arg.kind == GenericArgument::Kind::Lifetime && lifetime == nullptr) {
      lifetime = &arg;
    } else if (arg.kind == GenericArgument::Kind::Type && elem == nullptr) {
      elem = &arg.type[0];
    } else {
      return message(kArguments);
    }
  }
  // Reached with no type argument, as in `Cow<'a>` or `Vec<>`; the code below dereferences `elem`
  // without asking again.
  if (elem == nullptr) return message(kArguments);

  const Token& ident = segment.ident;
  auto own_of = [&](Tag tag,
                    const char* context) -> Expected<UnsizedFieldKind> {
    Expected<OwnULETy> own = OwnULETy::new_(*elem, context);
    if (!own) return own.error();
    return with_own(tag, *own);
  };
  // The presence of a lifetime selects which names are tried, so `Vec<'a, u8>` ends in
  // kNotAcceptedName even though `Vec` without the lifetime is accepted further down.
  if (lifetime != nullptr) {
    if (ident.is_ident("TarnVec")) return with_type(Tag::TarnVec, *elem);
    if (ident.is_ident("VarTarnVec")) return with_type(Tag::VarTarnVec, *elem);
    if (ident.is_ident("Cow")) return own_of(Tag::Cow, "Cow");
    if (ident.is_ident("VarTarnCow"))
      return own_of(Tag::VarTarnCow, "VarTarnCow");
    return message(kNotAcceptedName);
  }
  if (ident.is_ident("Vec")) {
    // A Vec's contents form a slice whatever the element type is, so `elem` skips OwnULETy::new_,
    // which would take the `u8` of `Vec<u8>` for a non-str path and reject it.
    return with_own(Tag::Growable, {OwnULETy::Kind::Slice, elem});
  }
  if (ident.is_ident("Box")) return own_of(Tag::Boxed, "Box");
  return message(kNotAcceptedName);
}

}  // namespace

Expected<OwnULETy> OwnULETy::new_(const Type& ty, Str context) {
  if (is_plain_str(ty)) return OwnULETy{Kind::Str, nullptr};
  // Tested after `str`, which is itself a path. `Box<Foo>` stops here, since the tokens alone do
  // not tell which unsized form `Foo` has, if any.
  if (ty.kind == Type::Kind::Path) {
    return message(
        "Cannot automatically detect corresponding VarULE type for non-str "
        "path type inside a " +
        context);
  }
  // `elem` points into `ty`, so the parsed field must stay alive as long as this value. For `[u8]`
  // it is the `u8` node.
  if (ty.kind == Type::Kind::Slice) return OwnULETy{Kind::Slice, &ty.elems[0]};
  return message(
      "Cannot automatically detect corresponding VarULE type for "
      "non-slice/path type inside a " +
      context);
}

TokenStream OwnULETy::varule_ty() const {
  if (kind == Kind::Str) return {make_ident("str")};
  TokenStream slice;
  slice.push_back(make_group(Delimiter::Bracket, elem->tokens));
  return slice;
}

String OwnULETy::debug_string() const {
  if (kind == Kind::Str) return "Str";
  return "Slice(" + to_string(elem->tokens) + ")";
}

Expected<UnsizedFieldKind> UnsizedFieldKind::new_(const Type& ty,
                                                  Optional<Token> custom) {
  if (ty.kind == Type::Kind::Path) {
    // An explicit name is taken before any check on the path's shape, so `a::b::Foo<T>` is
    // accepted with one and fails on its segment count without it.
    if (custom) {
      UnsizedFieldKind kind = with_type(Tag::Custom, ty);
      kind.custom = tarnvec::move(*custom);
      return kind;
    }
    // Names are matched as written, with no resolution: `String` passes, while
    // `std::string::String` has three segments and fails here.
    if (ty.path.segments.size() != 1) return message(kMultiSegment);
    const PathSegment& segment = ty.path.segments[0];
    switch (segment.args_kind) {
      case PathSegment::Args::None:
        if (segment.ident.is_ident("String")) {
          return with_own(Tag::Growable, {OwnULETy::Kind::Str, nullptr});
        }
        return message(kNotAcceptedName);
      case PathSegment::Args::Parenthesized:
        return message(kParenthesized);
      case PathSegment::Args::AngleBracketed:
        return classify_angle_bracketed(segment);
    }
  }
  // `elems[0]` is the referent. `&'a mut [u8]` becomes Ref over a Slice of `u8` with `mutable_ref`
  // set; the lifetime plays no part.
  if (ty.kind == Type::Kind::Reference) {
    Expected<OwnULETy> own = OwnULETy::new_(ty.elems[0], "reference");
    if (!own) return own.error();
    UnsizedFieldKind kind = with_own(Tag::Ref, *own);
    kind.mutable_ref = ty.is_mut;
    return kind;
  }
  return message(kNotPathOrReference);
}

TokenStream UnsizedFieldKind::varule_ty() const {
  switch (tag) {
    case Tag::TarnVec:
      return quote(R"rust(::tarnvec::TarnSlice<$elem>)rust",
                   {{"elem", ty->tokens}});
    case Tag::VarTarnVec:
      return quote(R"rust(::tarnvec::VarTarnSlice<$elem>)rust",
                   {{"elem", ty->tokens}});
    case Tag::Custom:
      return {custom};
    // Cow, VarTarnCow, Growable, Boxed and Ref keep their unsized form in `own`, and their `ty` is
    // null.
    default:
      return own.varule_ty();
  }
}

// Names the type that the reference from encodeable_value points to, so the two must change
// together. A Custom field is encoded from its declared type, the others from the unsized type
// itself: a `String` field gives `str` encoded as `str`.
TokenStream UnsizedFieldKind::encodeable_ty() const {
  if (tag == Tag::Custom) return ty->tokens;
  return varule_ty();
}

TokenStream UnsizedFieldKind::encodeable_value(TokenStream value) const {
  if (tag == Tag::Custom) {
    return quote(R"rust(&$value)rust", {{"value", tarnvec::move(value)}});
  }
  // The `*` goes through the field's `Deref`, so a `String` or `Cow<'a, str>` at `self.a` becomes
  // `&*self.a`, a `&str`. For a reference field it is a plain reborrow.
  return quote(R"rust(&*$value)rust", {{"value", tarnvec::move(value)}});
}

bool UnsizedFieldKind::has_tf() const {
  switch (tag) {
    case Tag::Growable:
    case Tag::Boxed:
      // A `Vec`, `String` or `Box` owns its contents and cannot hold a borrow of the companion's
      // bytes.
      return false;
    case Tag::Ref:
      return !mutable_ref;
    default:
      return true;
  }
}

String UnsizedFieldKind::debug_string() const {
  switch (tag) {
    case Tag::Cow:
      return "Cow(" + own.debug_string() + ")";
    case Tag::VarTarnCow:
      return "VarTarnCow(" + own.debug_string() + ")";
    case Tag::TarnVec:
      return "TarnVec(" + to_string(ty->tokens) + ")";
    case Tag::VarTarnVec:
      return "VarTarnVec(" + to_string(ty->tokens) + ")";
    case Tag::Custom:
      return "Custom(" + to_string(ty->tokens) + ", " + custom.text.str() + ")";
    case Tag::Growable:
      return "Growable(" + own.debug_string() + ")";
    case Tag::Boxed:
      return "Boxed(" + own.debug_string() + ")";
    case Tag::Ref:
      // Mutability is not shown: `&str` and `&mut str` both print as `Ref(Str)`.
      return "Ref(" + own.debug_string() + ")";
  }
  return {};
}

Expected<UnsizedField> UnsizedField::new_(const Field& field, std::size_t index,
                                          Optional<Token> custom) {
  // On success the kind holds pointers into `field.ty`, so `field` must outlive the result. On
  // failure the error has no span, and the caller has to attach one.
  Expected<UnsizedFieldKind> kind =
      UnsizedFieldKind::new_(field.ty, tarnvec::move(custom));
  if (!kind) return kind.error();
  return UnsizedField{tarnvec::move(*kind),
                      utils::FieldInfo::new_for_field(field, index)};
}

Pair<TokenStream, TokenStream> UnsizedField::encodeable_tokens() const {
  // The expression names `self`, so it is valid only inside a method of the struct. For `name:
  // String` the pair is `str` and `&*self.name`.
  TokenStream value =
      quote(R"rust(self.$accessor)rust", {{"accessor", field.accessor}});
  return {kind.encodeable_ty(), kind.encodeable_value(tarnvec::move(value))};
}

TokenStream UnsizedField::encode_func(TokenStream method,
                                      TokenStream extra) const {
  return encode_call(tarnvec::move(method), encodeable_tokens().second,
                     tarnvec::move(extra));
}

TokenStream UnsizedField::encode_call(TokenStream method, TokenStream value,
                                      TokenStream extra) const {
  // The path is quoted at the span of the field's type, so that a missing EncodeAsVarULE impl is
  // reported there. `__tarnvec_ule` must be in scope wherever the result is spliced in.
  TokenStream function = quote_at(
      utils::type_span(field.field->ty),
      R"rust(<$ety as __tarnvec_ule::EncodeAsVarULE<$vty>>::$method)rust",
      {{"ety", kind.encodeable_ty()},
       {"vty", kind.varule_ty()},
       {"method", tarnvec::move(method)}});
  // With an empty `extra` the output is `f(v, )`. Rust allows the trailing comma, so length calls
  // and write calls share one template.
  return quote(R"rust($function($ev, $extra))rust",
               {{"function", tarnvec::move(function)},
                {"ev", tarnvec::move(value)},
                {"extra", tarnvec::move(extra)}});
}

String UnsizedField::debug_string() const {
  return "UnsizedField { kind: " + kind.debug_string() +
         ", field: " + field.debug_string() + " }";
}

}  // namespace tarnvec::make_varule
