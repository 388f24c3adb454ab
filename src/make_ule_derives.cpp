// What `#[make_ule]` needs of the item's own traits: `Copy` for every
// conversion, and for a struct `Ord` for the companion's default ordering.
// Without them the generated items would each fail on their own; instead they
// hold only where the traits do, and one check names the whole derive list.
#include "make_ule.h"
#include "syntax/moves.h"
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
  TokenStream traits =
      ord ? quote(R"rust(__tarnvec_Copy + __tarnvec_cmp::Ord)rust")
          : quote(R"rust(__tarnvec_Copy)rust");
  TokenStream predicate =
      quote(R"rust(for<'__tarnvec> $name: $traits,)rust",
            {{"name", name}, {"traits", tarnvec::move(traits)}});
  if (bounds.empty()) {
    return quote(R"rust(where $predicate)rust", {{"predicate", predicate}});
  }
  TokenStream out = bounds;
  append(out, tarnvec::move(predicate));
  return out;
}

TokenStream own_traits_check(const DeriveInput& input,
                             const utils::TarnVecAttrs& attrs) {
  // The tokens that the compiler's error points at carry the span of the
  // derive list; the probe's result is what it renders as not implementing
  // the check's trait. The check is a function that is never called, in the
  // expansion's block: cheaper for the compiler than a closure that a
  // constant holds. An enum's companion is ordered by its byte, which needs
  // no `Ord`: its probe looks for `Copy` alone.
  SpanId at = derive_list_span(input);
  // The runtime's finder trait, the function that reports what it found,
  // and the finder's method.
  struct Probe {
    const char* finder;
    const char* require;
    const char* method;
  };
  static constexpr Probe kCopy{"__TARNVEC_FindCopy", "require_copy",
                               "__tarnvec_copy"};
  static constexpr Probe kCopyOrd{"__TARNVEC_FindCopyOrd", "require_derives",
                                  "__tarnvec_copy_ord"};
  const Probe& probe =
      attrs.skip_ord || input.kind == DataKind::Enum ? kCopy : kCopyOrd;
  return quote_at(at, R"rust(
      #[allow(dead_code)]
      fn __tarnvec_check() {
          use ::tarnvec::__tarnvec_derive_check::$finder;
          ::tarnvec::__tarnvec_derive_check::$require::<$name, _>(
              (&::tarnvec::__tarnvec_derive_check::Probe::<$name>::NEW).$method(),
          );
      }
  )rust",
                  {{"name", input.ident},
                   {"finder", make_ident(probe.finder, at)},
                   {"require", make_ident(probe.require, at)},
                   {"method", make_ident(probe.method, at)}});
}

}  // namespace tarnvec::make_ule
