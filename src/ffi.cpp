// The C entry point of the engine. Every failure inside becomes either
// compile-error tokens (bad input) or an internal-error status (engine bug);
// no exception leaves this file.
#include "ffi.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "lib.h"
#include "syntax/array.h"
#include "syntax/error.h"
#include "syntax/invisible_groups.h"
#include "syntax/str.h"
#include "syntax/wire.h"

namespace tarnvec {
namespace {

// Hands `size` bytes to the caller in a malloc'd buffer (never null on
// success, even when empty). Returns false when memory runs out.
bool hand_out(const void* data, std::size_t size, std::uint8_t** out,
              std::size_t* out_len) {
  auto* buffer = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (buffer == nullptr) return false;
  if (size != 0) std::memcpy(buffer, data, size);
  *out = buffer;
  *out_len = size;
  return true;
}

// Reports an engine failure. Built with malloc alone so that it still works
// when the failure was running out of memory.
int internal_failure(Str detail, std::uint8_t** out, std::size_t* out_len) {
  constexpr Str kPrefix = "internal error: ";
  if (detail.substr(0, kPrefix.size()) == kPrefix) {
    detail.remove_prefix(kPrefix.size());
  }
  std::size_t size = kPrefix.size() + detail.size();
  auto* buffer = static_cast<std::uint8_t*>(std::malloc(size));
  if (buffer != nullptr) {
    std::memcpy(buffer, kPrefix.data(), kPrefix.size());
    std::memcpy(buffer + kPrefix.size(), detail.data(), detail.size());
    *out = buffer;
    *out_len = size;
  }
  return TARNVEC_STATUS_INTERNAL_ERROR;
}

bool decode_or_report(const std::uint8_t* data, std::size_t len,
                      std::uint32_t span_count, TokenStream& tokens,
                      TokenStream& error_tokens) {
  if (data == nullptr && len != 0) internal_error("null token buffer");
  WireError error;
  if (decode_tokens(data, len, span_count, tokens, error)) return true;
  error_tokens = to_compile_error({error.message, {error.span, error.span}});
  return false;
}

TokenStream run(std::uint32_t kind, const std::uint8_t* attr,
                std::size_t attr_len, const std::uint8_t* item,
                std::size_t item_len, std::uint32_t span_count) {
  bool is_attribute =
      kind == TARNVEC_MACRO_MAKE_ULE || kind == TARNVEC_MACRO_MAKE_VARULE;
  if (!is_attribute && kind != TARNVEC_MACRO_ULE &&
      kind != TARNVEC_MACRO_VARULE) {
    internal_error("unknown macro kind " + decimal(kind));
  }
  if (!is_attribute && attr_len != 0) {
    internal_error("a derive macro was given attribute tokens");
  }
  TokenStream item_tokens;
  TokenStream attr_tokens;
  TokenStream error_tokens;
  if (!decode_or_report(item, item_len, span_count, item_tokens,
                        error_tokens)) {
    return error_tokens;
  }
  if (is_attribute && !decode_or_report(attr, attr_len, span_count, attr_tokens,
                                        error_tokens)) {
    return error_tokens;
  }
  TokenStream answer;
  switch (kind) {
    case TARNVEC_MACRO_ULE:
      answer = lib::ule_derive(item_tokens);
      break;
    case TARNVEC_MACRO_VARULE:
      answer = lib::varule_derive(item_tokens);
      break;
    case TARNVEC_MACRO_MAKE_ULE:
      answer = lib::make_ule(attr_tokens, item_tokens);
      break;
    default:
      answer = lib::make_varule(attr_tokens, item_tokens);
      break;
  }
  // The compiler ignores the invisible groups of an answer: what came in as
  // one is written so that it keeps its grouping.
  if (holds_invisible_group(item_tokens) ||
      holds_invisible_group(attr_tokens)) {
    return without_invisible_groups(answer);
  }
  return answer;
}

}  // namespace
}  // namespace tarnvec

extern "C" int tarnvec_expand(uint32_t macro_kind, const uint8_t* attr,
                              size_t attr_len, const uint8_t* item,
                              size_t item_len, uint32_t span_count,
                              uint8_t** out, size_t* out_len) {
  using namespace tarnvec;
  if (out == nullptr || out_len == nullptr) {
    return TARNVEC_STATUS_INTERNAL_ERROR;
  }
  *out = nullptr;
  *out_len = 0;
  try {
    TokenStream result =
        run(macro_kind, attr, attr_len, item, item_len, span_count);
    std::size_t len = 0;
    std::uint8_t* bytes = encode_answer(result, len);
    if (bytes == nullptr) {
      // An empty answer still gets a buffer: callers rely on non-null.
      if (!hand_out(nullptr, 0, out, out_len)) {
        return internal_failure("out of memory", out, out_len);
      }
    } else {
      *out = bytes;
      *out_len = len;
    }
    return TARNVEC_STATUS_TOKENS;
  } catch (const InternalError& error) {
    return internal_failure(error.message, out, out_len);
  } catch (const std::bad_alloc&) {
    return internal_failure("out of memory", out, out_len);
  } catch (const std::exception& error) {
    return internal_failure(error.what(), out, out_len);
  } catch (...) {
    return internal_failure("unexpected exception", out, out_len);
  }
}

extern "C" void tarnvec_free(uint8_t* data, size_t) { std::free(data); }
