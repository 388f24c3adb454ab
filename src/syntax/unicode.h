// UTF-8 decoding and the Unicode identifier classes that the lexer and the
// identifier checks share.
#pragma once

#include <cstddef>

#include "syntax/str.h"

namespace tarnvec {

// Decodes the scalar value that starts at `text[pos]` and stores its length
// in bytes in `size`. Returns false (size 0) for a malformed, overlong,
// surrogate or out-of-range sequence, or when `pos` is at the end.
bool decode_utf8(Str text, std::size_t pos, char32_t& value, std::size_t& size);

bool is_valid_utf8(Str text);

// Appends the scalar value `c` to `out` as UTF-8.
void append_utf8(String& out, char32_t c);

// XID_Start and XID_Continue of Unicode 17.0, the version of rustc 1.95's
// lexer. `_` is neither start nor special here: callers that allow a leading
// underscore check for it themselves.
bool is_xid_start(char32_t c);
bool is_xid_continue(char32_t c);

// For a non-ASCII code point: whether Rust's `escape_debug` writes it as
// `\u{...}`, which is how the compiler writes it into the literal of a doc
// comment (same Unicode version).
bool is_debug_escaped(char32_t c);

}  // namespace tarnvec
