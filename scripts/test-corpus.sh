#!/usr/bin/env bash
# Reads every .rs file of Debian's crate registry (/usr/share/cargo/registry,
# or the directory given) with the engine's lexer and with the compiler's own
# (`TokenStream::from_str` in the proc macro of tests/crates/lexer-corpus), and
# fails unless every file gives the same token trees, at the same lines and
# columns, or is refused by both. Each file is read in the edition of its
# crate (as tarnvec-expand finds it), by both: the proc macro is compiled
# once per edition, since `from_str` lexes in the edition of the macro's own
# crate, and the files that give positions are compiled at their edition.
# The files of tests/crates/lexer-corpus/editions are read the same way.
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
crate=tests/crates/lexer-corpus
rm -rf "$out"
mkdir -p "$out"

cmake --build "$build" -j "${TARNVEC_JOBS:-6}" --target tarnvec-corpus
find "$registry" -name '*.rs' -type f | LC_ALL=C sort >"$out/files.txt"
echo "corpus: $(wc -l <"$out/files.txt") files under $registry"
# With a few files of our own whose tokens differ by edition, since the
# registry may hold no crate of some edition.
find "$crate/editions" -name '*.rs' -type f | LC_ALL=C sort >>"$out/files.txt"
"$build/tarnvec-corpus" editions "$out/files.txt" "$out"

# The oracle at one edition, built with rustc directly (it has no
# dependencies), so that no cargo manifest fixes its edition.
oracle() {  # edition
  mkdir -p "$out/$1"
  rustc --edition "$1" --crate-type proc-macro --crate-name lexer_corpus \
    -o "$out/$1/liblexer_corpus.so" "$crate/src/lib.rs"
}

status=0
for edition in 2015 2018 2021 2024; do
  files=$out/files-$edition.txt
  [ -s "$files" ] || continue
  echo "-- edition $edition: $(wc -l <"$files") files"
  dir=$out/$edition
  oracle "$edition"
  # rustc directly, so that the macros run every time; their lexing errors
  # make this compilation fail, which is expected when a file does not lex.
  LEXER_CORPUS_FILES="$files" LEXER_CORPUS_TREES="$dir/compiler-trees.txt" \
    rustc --edition "$edition" --crate-type lib --error-format short \
    --extern lexer_corpus="$dir/liblexer_corpus.so" \
    -o "$dir/corpus.rlib" "$crate/corpus.rs" \
    2>"$dir/compiler-log.txt" || true
  [ -s "$dir/compiler-trees.txt" ] || {
    cat "$dir/compiler-log.txt" >&2
    echo "test-corpus: the compiler wrote no trees" >&2
    exit 1
  }

  # Tokens of from_str carry no positions; the compiler's lines and columns
  # come from each file compiled inside a `positions!` call instead.
  mkdir -p "$dir/wrapped"
  "$build/tarnvec-corpus" wrap "$edition" "$files" "$dir/wrapped" >/dev/null
  for batch in "$dir"/wrapped/batch-*.rs; do
    [ -f "$batch" ] || continue
    LEXER_CORPUS_POSITIONS="$dir/wrapped" \
      rustc --edition "$edition" --crate-type lib --error-format short \
      --extern lexer_corpus="$dir/liblexer_corpus.so" \
      -o "$dir/batch.rlib" "$batch" >>"$dir/positions-log.txt" 2>&1 || true
  done

  edition_status=0
  "$build/tarnvec-corpus" lex "$edition" "$files" "$dir/compiler-trees.txt" \
    "$dir/compiler-log.txt" || edition_status=1
  "$build/tarnvec-corpus" positions "$edition" "$files" "$dir/wrapped" ||
    edition_status=1
  "$build/tarnvec-corpus" parse "$edition" "$files" || edition_status=1
  # The wrapped copies are kept for a look only when something differed.
  [ $edition_status != 0 ] || rm -rf "$dir/wrapped"
  [ $edition_status = 0 ] || status=1
done

# The identifier classes do not depend on the edition.
oracle 2021
LEXER_CORPUS_CHAR_CLASSES="$out/compiler-char-classes.txt" \
  rustc --edition 2021 --crate-type lib --error-format short \
  --extern lexer_corpus="$out/2021/liblexer_corpus.so" \
  -o "$out/classes.rlib" "$crate/classes.rs"
"$build/tarnvec-corpus" classes "$out/compiler-char-classes.txt" || status=1
exit $status
