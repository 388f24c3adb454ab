#!/usr/bin/env bash
# Reads every .rs file of Debian's crate registry (/usr/share/cargo/registry,
# or the directory given) with the engine's lexer and with the compiler's own
# (`TokenStream::from_str` in the proc macro of tests/crates/lexer-corpus), and
# fails unless every file gives the same token trees, at the same lines and
# columns, or is refused by both.
# Then checks the lexer's identifier classes against the compiler's, and runs
# #[make_ule] and derive(ULE) on every struct and enum (no parse errors).
#
#   scripts/test-corpus.sh [BUILD_DIR] [REGISTRY_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export PATH="$HOME/.cargo/bin:$PATH"
build=${1:-build}
registry=${2:-/usr/share/cargo/registry}
out="$build/corpus"
mkdir -p "$out"
rm -f "$out/positions-log.txt"
export CARGO_TARGET_DIR="${CARGO_TARGET_DIR:-$root/target}"

cmake --build "$build" -j "${TARNVEC_JOBS:-6}" --target tarnvec-corpus
scripts/cargo-offline.sh build -q \
  --manifest-path tests/crates/lexer-corpus/Cargo.toml
find "$registry" -name '*.rs' -type f | LC_ALL=C sort >"$out/files.txt"
echo "corpus: $(wc -l <"$out/files.txt") files under $registry"

# rustc directly, so that the macros run every time; their lexing errors
# make this compilation fail, which is expected when a file does not lex.
LEXER_CORPUS_FILES="$out/files.txt" LEXER_CORPUS_TREES="$out/compiler-trees.txt" \
  LEXER_CORPUS_CHAR_CLASSES="$out/compiler-char-classes.txt" \
  rustc --edition 2021 --crate-type lib --error-format short \
  --extern lexer_corpus="$CARGO_TARGET_DIR/debug/liblexer_corpus.so" \
  -o "$out/corpus.rlib" tests/crates/lexer-corpus/corpus.rs \
  2>"$out/compiler-log.txt" || true
[ -s "$out/compiler-trees.txt" ] || {
  cat "$out/compiler-log.txt" >&2
  echo "test-corpus: the compiler wrote no trees" >&2
  exit 1
}

# Tokens of from_str carry no positions; the compiler's lines and columns
# come from each file compiled inside a `positions!` call instead.
rm -rf "$out/wrapped"
mkdir -p "$out/wrapped"
"$build/tarnvec-corpus" wrap "$out/files.txt" "$out/wrapped" >/dev/null
for batch in "$out"/wrapped/batch-*.rs; do
  LEXER_CORPUS_POSITIONS="$out/wrapped" \
    rustc --edition 2021 --crate-type lib --error-format short \
    --extern lexer_corpus="$CARGO_TARGET_DIR/debug/liblexer_corpus.so" \
    -o "$out/batch.rlib" "$batch" >>"$out/positions-log.txt" 2>&1 || true
done

status=0
"$build/tarnvec-corpus" lex "$out/files.txt" "$out/compiler-trees.txt" \
  "$out/compiler-log.txt" || status=1
"$build/tarnvec-corpus" positions "$out/files.txt" "$out/wrapped" || status=1
"$build/tarnvec-corpus" classes "$out/compiler-char-classes.txt" || status=1
"$build/tarnvec-corpus" parse "$out/files.txt" || status=1
# The wrapped copies are kept for a look only when something differed.
[ $status != 0 ] || rm -rf "$out/wrapped"
exit $status
