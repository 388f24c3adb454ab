// The companion's tail: its declaration, validator, encoder halves, getters
// and borrowing initialisers, for a single field or a multi-field tail.
#include "make_varule/unsized_fields.h"

#include "syntax/moves.h"
#include "syntax/quote.h"

namespace tarnvec::make_varule {

namespace {

// The suffix fixes the literal's type wherever it lands: 2 becomes `2usize`. A tuple index cannot
// carry a suffix, which is why encode_write builds that one without this helper.
Token usize_literal(std::size_t value) {
  return make_int_literal(value, "usize");
}

}  // namespace

UnsizedFields::UnsizedFields(Array<UnsizedField> fields,
                             Optional<TokenStream> format)
    : fields_(tarnvec::move(fields)) {
  // The methods below read `fields_[0]` with no check of their own, so an empty list must not get
  // past this point.
  if (fields_.empty()) internal_error("Must have at least one unsized field");
  format_param_ = format ? tarnvec::move(*format)
                         : quote(R"rust(::tarnvec::vecs::Index16)rust");
}

TokenStream UnsizedFields::multi_ty() const {
  // The `::<` form is valid both as a type and as a path before `::parse_bytes`, so the same
  // tokens serve the declaration and the calls. Two fields in the default format give
  // `MultiFieldsULE::<2usize, ::tarnvec::vecs::Index16>`.
  return quote(
      R"rust(::tarnvec::ule::MultiFieldsULE::<$n, $format>)rust",
      {{"n", usize_literal(fields_.size())}, {"format", format_param_}});
}

TokenStream UnsizedFields::lens() const {
  TokenStream out;
  for (std::size_t k = 0; k < fields_.size(); ++k) {
    if (k > 0) out.push_back(make_punct(','));
    // Each call borrows from `self` afresh. encode_write builds its own list instead, because it
    // must measure the very borrows it goes on to write.
    append(out, fields_[k].encode_func(quote("encode_var_ule_len"), {}));
  }
  return out;
}

TokenStream UnsizedFields::varule_ty() const {
  if (is_multi()) return multi_ty();
  return fields_[0].kind.varule_ty();
}

TokenStream UnsizedFields::varule_vis() const {
  // Empty tokens make the shared tail a private field; its parts are reached through the `pub`
  // getters.
  if (is_multi()) return {};
  return fields_[0].field.field->vis.tokens;
}

TokenStream UnsizedFields::varule_setter() const {
  if (!is_multi()) return fields_[0].field.setter();
  // A struct's fields are either all named or all positional, so the first one answers for the
  // whole tail.
  if (fields_[0].field.field->named) return quote("unsized_fields:");
  return {};
}

TokenStream UnsizedFields::varule_accessor() const {
  if (is_multi() && fields_[0].field.field->named) {
    return quote("unsized_fields");
  }
  // A tuple struct's unsized fields are its last ones, so the first one's
  // position is also the tail's position in the companion.
  return fields_[0].field.accessor;
}

Optional<TokenStream> UnsizedFields::varule_validator() const {
  if (!is_multi()) return kNone;
  TokenStream checks;
  for (std::size_t k = 0; k < fields_.size(); ++k) {
    // Position `k` and this type must match those used in encode_write and maybe_multi_getters, as
    // all three address the same slot of the tail.
    TokenStream vty = fields_[k].kind.varule_ty();
    quote_into(checks, R"rust(
        if let __tarnvec_Err(__tarnvec_cause) = __tarnvec_multi.validate_field::<$vty>($k) {
            return __tarnvec_Err(__tarnvec_ule::UleError::in_field::<Self, $vty>($field, __tarnvec_cause));
        }
    )rust",
               {{"vty", vty},
                {"k", usize_literal(k)},
                {"field", fields_[k].field.name_literal()}});
  }
  // The statements use `?`, `return` and `Self`, so they belong in a method body that returns a
  // Result. The parse comes first because the field checks read the value it yields.
  return quote(
      R"rust(
        let __tarnvec_multi = $multi_ty::parse_bytes(__tarnvec_tail_bytes)?;
        unsafe { $checks }
      )rust",
      {{"multi_ty", multi_ty()}, {"checks", tarnvec::move(checks)}});
}

TokenStream UnsizedFields::encode_len() const {
  if (!is_multi()) {
    return fields_[0].encode_func(quote("encode_var_ule_len"), {});
  }
  // Goes through multi_ty as encode_write does, so the length is computed for the same field count
  // and format that get written.
  return quote(R"rust($multi_ty::compute_encoded_len_for([$lens]))rust",
               {{"multi_ty", multi_ty()}, {"lens", lens()}});
}

TokenStream UnsizedFields::encode_write(TokenStream out) const {
  if (!is_multi()) {
    return fields_[0].encode_func(quote("encode_var_ule_write"),
                                  tarnvec::move(out));
  }
  // Each field is borrowed once, and its length and its bytes come from that
  // one borrow: a field read through a user's `Deref` may answer differently
  // on each call.
  TokenStream borrows;
  TokenStream lens;
  TokenStream writes;
  for (std::size_t k = 0; k < fields_.size(); ++k) {
    auto [ety, ev] = fields_[k].encodeable_tokens();
    // Slot `k` of the tuple holds field `k`, which `__tarnvec_fields.$k` below relies on. For `a:
    // String, b: Vec<u8>` the borrows read `(&*self.a, &*self.b,)`.
    quote_into(borrows, R"rust($ev,)rust", {{"ev", tarnvec::move(ev)}});
    TokenStream field =
        quote(R"rust(__tarnvec_fields.$k)rust", {{"k", make_int_literal(k)}});
    if (k > 0) lens.push_back(make_punct(','));
    // `field` is copied into this call and moved into the write below, so the length has to be
    // generated first.
    append(lens,
           fields_[k].encode_call(quote("encode_var_ule_len"), field, {}));
    quote_into(
        writes,
        R"rust(__tarnvec_multi.set_field_at::<$vty, $ety>($k, $field);)rust",
        {{"vty", fields_[k].kind.varule_ty()},
         {"ety", tarnvec::move(ety)},
         {"k", usize_literal(k)},
         {"field", tarnvec::move(field)}});
  }
  // The generated order matters: borrows, then lengths measured from them, then the container laid
  // out from those lengths, and last the writes. The container starts out only partially
  // initialised, so each field needs its write.
  return quote(
      R"rust(
        let __tarnvec_fields = ($borrows);
        let __tarnvec_lengths = [$lens];
        let mut __tarnvec_multi = $multi_ty::new_from_lengths_partially_initialized(__tarnvec_lengths, $out);
        unsafe { $writes }
      )rust",
      {{"borrows", tarnvec::move(borrows)},
       {"lens", tarnvec::move(lens)},
       {"multi_ty", multi_ty()},
       {"out", tarnvec::move(out)},
       {"writes", tarnvec::move(writes)}});
}

Optional<TokenStream> UnsizedFields::maybe_multi_getters() const {
  if (!is_multi()) return kNone;
  TokenStream accessor = varule_accessor();
  TokenStream methods;
  for (std::size_t k = 0; k < fields_.size(); ++k) {
    const utils::FieldInfo& info = fields_[k].field;
    Token doc = make_string_literal("Access the VarULE type behind " +
                                    info.getter_doc_name());
    // The unsafe read relies on bytes that went through the checks of varule_validator or the
    // writes of encode_write with the same `$k` and `$vty`.
    quote_into(methods,
               R"rust(
          #[doc = $doc]
          #[inline]
          pub fn $getter<'a>(&'a self) -> &'a $vty {
            unsafe { self.$acc.get_field::<$vty>($k) }
          }
        )rust",
               {{"doc", doc},
                {"getter", info.getter()},
                {"vty", fields_[k].kind.varule_ty()},
                {"acc", accessor},
                {"k", usize_literal(k)}});
  }
  return methods;
}

void UnsizedFields::push_tf_setters(const TokenStream& lt,
                                    Array<TokenStream>& inits) const {
  // Even a multi-field tail gets one initialiser per field, because the target is the annotated
  // struct and not the companion. They are appended in the order of `fields_`, which positional
  // initialisers depend on.
  for (const UnsizedField& field : fields_) {
    const utils::FieldInfo& info = field.field;
    // A single tail is a field of the companion; a multi tail is read
    // through the getters.
    TokenStream source = is_multi() ? quote(R"rust(&__tarnvec_other.$getter())rust",
                                            {{"getter", info.getter()}})
                                    : quote(R"rust(&__tarnvec_other.$accessor)rust",
                                            {{"accessor", info.accessor}});
    TokenStream tarn_from = quote_at(
        utils::type_span(info.field->ty),
        R"rust(<$ty as __tarnvec_reexport::TarnFrom<$lt, $vty>>::tarn_from)rust",
        {{"ty", info.field->ty.tokens},
         {"lt", lt},
         {"vty", field.kind.varule_ty()}});
    inits.push_back(quote(R"rust($setter $tarn_from($source))rust",
                          {{"setter", info.setter()},
                           {"tarn_from", tarnvec::move(tarn_from)},
                           {"source", tarnvec::move(source)}}));
  }
}

bool UnsizedFields::has_tf() const {
  for (const UnsizedField& field : fields_) {
    // One field that cannot borrow rules out the whole conversion: `Cow<'a, str>` beside `Vec<u8>`
    // gives false. push_tf_setters makes no such check, so this has to be asked first.
    if (!field.kind.has_tf()) return false;
  }
  return true;
}

}  // namespace tarnvec::make_varule
