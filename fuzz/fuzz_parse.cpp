// Fuzzes the item parser: arbitrary source is lexed, parsed as an item and
// as a type, and a parsed item must write back to exactly its input tokens.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "syntax/lexer.h"
#include "syntax/parse.h"

using namespace tarnvec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  LexedSource lexed;
  LexError error;
  if (!lex(source, lexed, error)) return 0;

  Expected<DeriveInput> input = parse_derive_input(lexed.tokens);
  if (input) {
    if (!same_tokens(to_tokens(*input), lexed.tokens)) std::abort();
    for (const Attribute& attr : input->attrs) {
      (void)parse_ident_list_args(attr);
      (void)parse_paren_args(attr);
    }
    for (const Field& field : input->fields.fields) {
      (void)to_tokens(field);
    }
    for (const Variant& variant : input->variants) {
      if (Optional<String> literal =
              parse_single_literal(variant.discriminant)) {
        (void)integer_literal_value(*literal);
      }
    }
  }
  (void)parse_type(lexed.tokens);
  (void)parse_single_ident(lexed.tokens);
  (void)integer_literal_value(source);
  return 0;
}
