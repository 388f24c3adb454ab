// The value of an integer or byte literal's text.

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

Optional<std::uint8_t> byte_literal_value(Str text) {
  // The compiler has lexed the literal: `b'x'` with one ASCII character or
  // one escape between the quotes, and no suffix.
  if (text.size() < 4 || !text.starts_with("b'") ||
      text[text.size() - 1] != '\'') {
    return kNone;
  }
  Str inner = text.substr(2, text.size() - 3);
  if (inner.size() == 1) {
    if (static_cast<unsigned char>(inner[0]) >= 0x80) return kNone;
    return static_cast<std::uint8_t>(inner[0]);
  }
  if (inner[0] != '\\') return kNone;
  if (inner.size() == 2) {
    switch (inner[1]) {
      case 'n':
        return std::uint8_t{'\n'};
      case 'r':
        return std::uint8_t{'\r'};
      case 't':
        return std::uint8_t{'\t'};
      case '0':
        return std::uint8_t{0};
      case '\\':
      case '\'':
      case '"':
        return static_cast<std::uint8_t>(inner[1]);
      default:
        return kNone;
    }
  }
  if (inner.size() == 4 && inner[1] == 'x') {
    unsigned high = digit_value(inner[2]);
    unsigned low = digit_value(inner[3]);
    if (high >= 16 || low >= 16) return kNone;
    return static_cast<std::uint8_t>(high * 16 + low);
  }
  return kNone;
}

}  // namespace tarnvec
