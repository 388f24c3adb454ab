// What `#[make_ule]` needs of the item's own traits: `Copy` for every
// conversion, and for a struct `Ord` for the companion's default ordering.
// Without them the generated items would each fail on their own; instead they
// hold only where the traits do, and one check names the whole derive list.
#include "make_ule.h"
#include "syntax/quote.h"

namespace tarnvec::make_ule {
namespace {

// The span of the item's derive list, `(Debug, PartialEq)` of its first
// `#[derive(..)]` when the macro sees one (one written below the macro's
// own attribute), else the item's name.
SpanId derive_list_span(const DeriveInput& input) {
  for (const Attribute& attr : input.attrs) {
    if (!attr.path_is("derive") || attr.tokens.size() < 2) continue;
    for (const Token& token : attr.tokens.back().children) {
      if (token.is_group(Delimiter::Parenthesis)) return token.span;
    }
  }
  return input.ident.span;
}

}  // namespace

TokenStream with_own_trait_bounds(const TokenStream& bounds, const Token& name,
                                  bool ord) {
  // Higher-ranked like the field bounds, so that a missing trait does not
  // fail each item's declaration: the check below reports it once.
  TokenStream predicate =
      ord ? quote(
                R"rust(for<'__tarnvec> $name: __tarnvec_Copy + __tarnvec_cmp::Ord,)rust",
                {{"name", name}})
          : quote(R"rust(for<'__tarnvec> $name: __tarnvec_Copy,)rust",
                  {{"name", name}});
  if (bounds.empty()) {
    return quote(R"rust(where $predicate)rust", {{"predicate", predicate}});
  }
  TokenStream out = bounds;
  append(out, std::move(predicate));
  return out;
}

TokenStream own_traits_check(const DeriveInput& input,
                             const utils::TarnVecAttrs& attrs) {
  // The tokens that the compiler's error points at carry the span of the
  // derive list; the probe's result is what it renders as not implementing
  // the check's trait. The check is a function that is never called, in
  // the expansion's block: cheaper for the compiler than a closure that a
  // constant holds.
  SpanId at = derive_list_span(input);
  // An enum's companion is ordered by its byte, which needs no `Ord`.
  if (attrs.skip_ord || input.kind == DataKind::Enum) {
    return quote_at(at, R"rust(
        #[allow(dead_code)]
        fn __tarnvec_check() {
            use ::tarnvec::__tarnvec_derive_check::__TARNVEC_FindCopy;
            ::tarnvec::__tarnvec_derive_check::require_copy::<$name, _>(
                (&::tarnvec::__tarnvec_derive_check::Probe::<$name>::NEW).__tarnvec_copy(),
            );
        }
    )rust",
                    {{"name", input.ident}});
  }
  return quote_at(at, R"rust(
      #[allow(dead_code)]
      fn __tarnvec_check() {
          use ::tarnvec::__tarnvec_derive_check::__TARNVEC_FindCopyOrd;
          ::tarnvec::__tarnvec_derive_check::require_derives::<$name, _>(
              (&::tarnvec::__tarnvec_derive_check::Probe::<$name>::NEW).__tarnvec_copy_ord(),
          );
      }
  )rust",
                  {{"name", input.ident}});
}

}  // namespace tarnvec::make_ule
