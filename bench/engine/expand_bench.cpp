// The cost of one macro invocation through the C boundary, as the Rust
// binding makes it: decode the wire buffers, parse, expand, encode the
// output. The inputs are lexed and encoded once, outside the timed loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ffi.h"
#include "syntax/lexer.h"
#include "syntax/token.h"
#include "syntax/wire.h"

namespace {

struct Encoded {
  tarnvec::Array<std::uint8_t> attr;
  tarnvec::Array<std::uint8_t> item;
  std::uint32_t span_count = 1;
};

Encoded encode(std::string_view attr, std::string_view item) {
  Encoded out;
  tarnvec::LexedSource lexed_attr, lexed_item;
  tarnvec::LexError error;
  if (!tarnvec::lex(attr, lexed_attr, error) ||
      !tarnvec::lex(item, lexed_item, error)) {
    std::abort();
  }
  tarnvec::encode_tokens(lexed_attr.tokens, out.attr);
  tarnvec::encode_tokens(lexed_item.tokens, out.item);
  // Each lexed stream numbers its spans from 1; the larger table covers both.
  out.span_count = static_cast<std::uint32_t>(
      lexed_attr.positions.size() > lexed_item.positions.size()
          ? lexed_attr.positions.size()
          : lexed_item.positions.size());
  return out;
}

void run(benchmark::State& state, std::uint32_t kind, const Encoded& input) {
  for (auto _ : state) {
    std::uint8_t* out = nullptr;
    std::size_t out_len = 0;
    const int status = tarnvec_expand(
        kind, input.attr.data(), input.attr.size(), input.item.data(),
        input.item.size(), input.span_count, &out, &out_len);
    if (status != TARNVEC_STATUS_TOKENS) {
      state.SkipWithError("the engine reported an internal error");
    }
    benchmark::DoNotOptimize(out);
    tarnvec_free(out, out_len);
  }
}

void BM_DeriveUle(benchmark::State& state) {
  static const Encoded input = encode("",
                                      "#[repr(C, packed)]\n"
                                      "pub struct RecordULE {\n"
                                      "    pub id: RawBytesULE<4>,\n"
                                      "    pub kind: u8,\n"
                                      "    pub flag: bool,\n"
                                      "    pub code: RawBytesULE<2>,\n"
                                      "}\n");
  run(state, TARNVEC_MACRO_ULE, input);
}
BENCHMARK(BM_DeriveUle);

void BM_MakeUle(benchmark::State& state) {
  static const Encoded input =
      encode("RecordULE",
             "#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]\n"
             "pub struct Record {\n"
             "    pub id: u32,\n"
             "    pub kind: u8,\n"
             "    pub flag: bool,\n"
             "    pub code: u16,\n"
             "}\n");
  run(state, TARNVEC_MACRO_MAKE_ULE, input);
}
BENCHMARK(BM_MakeUle);

// Two sized fields and a two-field tail: getters, the multi-field encoder and
// every default companion impl.
void BM_MakeVarule(benchmark::State& state) {
  static const Encoded input =
      encode("PersonULE",
             "#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]\n"
             "pub struct Person<'a> {\n"
             "    pub id: u32,\n"
             "    pub kind: u8,\n"
             "    pub name: Cow<'a, str>,\n"
             "    pub scores: TarnVec<'a, u16>,\n"
             "}\n");
  run(state, TARNVEC_MACRO_MAKE_VARULE, input);
}
BENCHMARK(BM_MakeVarule);

}  // namespace

BENCHMARK_MAIN();
