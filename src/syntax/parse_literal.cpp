// The value of an integer literal's text.

#include "syntax/parse.h"
#include "syntax/str.h"

namespace tarnvec {
namespace {

bool is_integer_suffix(Str suffix) {
  static constexpr Str kSuffixes[] = {"u8",   "u16",   "u32",  "u64",
                                      "u128", "usize", "i8",   "i16",
                                      "i32",  "i64",   "i128", "isize"};
  for (Str known : kSuffixes) {
    if (suffix == known) return true;
  }
  return false;
}

// The digit's value, or 36 for a character that is no digit at all.
unsigned digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A' + 10);
  return 36;
}

}  // namespace

Optional<std::uint64_t> integer_literal_value(Str text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return kNone;
  unsigned radix = 10;
  std::size_t pos = 0;
  if (text.size() >= 2 && text[0] == '0') {
    char prefix = text[1];
    radix = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 10;
    if (radix != 10) pos = 2;
  }
  std::uint64_t value = 0;
  bool any_digit = false;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '_') continue;
    // In decimal, octal and binary a letter starts the suffix; in hex only
    // a letter past `f` does (`0xffu8`), so `0x1f32` is all digits.
    unsigned digit = digit_value(c);
    if (digit >= 16 || (radix != 16 && digit >= 10)) break;
    if (digit >= radix) return kNone;  // `0b102`, `0o8`
    if (value > (UINT64_MAX - digit) / radix) return kNone;
    value = value * radix + digit;
    any_digit = true;
  }
  if (!any_digit) return kNone;
  Str suffix = text.substr(pos);
  if (!suffix.empty() && !is_integer_suffix(suffix)) return kNone;
  return value;
}

}  // namespace tarnvec
