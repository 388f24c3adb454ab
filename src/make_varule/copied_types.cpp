#include "make_varule/copied_types.h"

#include "utils.h"

namespace tarnvec::make_varule {
namespace {

constexpr const char* kSelfInField =
    "#[make_varule] cannot copy `Self` in the type of an unsized field: the "
    "struct and its companion both use this type, and `Self` means a "
    "different type in each; write out the type it stands for";
constexpr const char* kMacroInField =
    "#[make_varule] cannot copy a macro call in the type of an unsized field: "
    "the struct and its companion both use this type, and a `Self` that the "
    "macro writes would mean a different type in each; write out the type";
constexpr const char* kSelfInFormat =
    "#[tarnvec::format(..)] cannot hold `Self`: the struct and its companion "
    "both use the format, and `Self` means a different type in each; write "
    "out the type it stands for";
constexpr const char* kMacroInFormat =
    "#[tarnvec::format(..)] cannot hold a macro call: the struct and its "
    "companion both use the format, and a `Self` that the macro writes would "
    "mean a different type in each; write out the type";

}  // namespace

Optional<Error> check_copied_types(const Array<UnsizedField>& unsized,
                                   const Optional<TokenStream>& format) {
  if (format) {
    if (Optional<utils::SelfOrMacro> found =
            utils::find_self_or_macro(*format)) {
      return Error{found->is_macro ? kMacroInFormat : kSelfInFormat,
                   found->span};
    }
  }
  // The byte-form type is what the companion holds: the declared type's
  // element (`T` of `VarTarnVec<'a, T>`, of `Vec<T>`, ...) as written. A
  // `#[tarnvec::varule(..)]` field puts only that name there; its declared
  // type goes into the struct's own impls alone.
  for (const UnsizedField& field : unsized) {
    if (Optional<utils::SelfOrMacro> found =
            utils::find_self_or_macro(field.kind.varule_ty())) {
      return Error{found->is_macro ? kMacroInField : kSelfInField, found->span};
    }
  }
  return kNone;
}

}  // namespace tarnvec::make_varule
