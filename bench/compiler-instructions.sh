#!/usr/bin/env bash
# The per-invocation cost of bench/compiler-expand.sh counted in
# instructions instead of seconds: on a shared machine the same compile
# scatters by tens of percent in time, while callgrind's count of the
# compiler's `expand_crate` repeats to a fraction of a percent.
#
# Reuses the user crates (proc-macros at opt-level 0) and the built
# dependencies that bench/compiler-expand.sh leaves in OUT_DIR, so run that
# first with the same OUT_DIR. Each crate is compiled once more with nightly
# rustc under callgrind (`-Z no-analysis`: parse and expand, nothing after),
# and the instructions of the `parse` and `expand_crate` passes, callees
# included, are read from the profile:
#   per invocation = (with - without) / items.
# Both passes count because the crate with the expansion pasted in parses
# it in the first, while a macro's output is parsed inside the second. For
# our macros the pasted crate splits the cost into the compiler's own work
# on the expanded code (pasted - without: lexing, parsing, expanding it) and
# the macro's machinery (with - pasted: the bridge, the binding, the engine).
#
# Usage: bench/compiler-instructions.sh [OUT_DIR]   (default: build-bench/)
# Environment: TARNVEC_BENCH_JOBS (parallel callgrind runs, default: half
# the cores).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export PATH="$HOME/.cargo/bin:$PATH"
base=${1:-$root/build-bench}
crates=$base/compiler/opt0
target=$base/compiler/target-opt0
out=$base/compiler-instructions
summary=$base/compiler-instructions.txt
if [ ! -d "$crates" ] || [ ! -d "$target" ]; then
  echo "compiler-instructions: no crates in $crates; run bench/compiler-expand.sh $base first" >&2
  exit 2
fi
if ! command -v valgrind >/dev/null 2>&1 || ! command -v callgrind_annotate >/dev/null 2>&1; then
  echo "compiler-instructions: valgrind (callgrind) is needed" >&2
  exit 2
fi
if ! command -v rustup >/dev/null 2>&1 || ! rustup toolchain list | grep -q '^nightly'; then
  echo "compiler-instructions: a nightly toolchain is needed for -Z no-analysis" >&2
  exit 2
fi
jobs=${TARNVEC_BENCH_JOBS:-$(($(nproc) / 2))}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then jobs=1; fi
mkdir -p "$out"

# cargo runs every rustc through this wrapper, which records the measured
# user crate's command line (NUL-separated) and then compiles it as usual.
# The profiles are taken afterwards, in parallel, outside cargo: cargo holds
# the target directory's lock while its rustc runs, which would serialise
# them.
wrapper=$root/bench/rustc-record.sh

record() {  # crate-dir
  local name
  name=$(basename "$1")
  touch "$1/src/lib.rs"
  TARNVEC_RECORD_PREFIX=expand_ TARNVEC_RUSTC_ARGS=$out/$name.args RUSTC_WRAPPER=$wrapper \
    RUSTUP_TOOLCHAIN=nightly RUSTUP_AUTO_INSTALL=0 RUSTFLAGS=-Zallow-features= \
    scripts/cargo-offline.sh rustc --quiet --lib --manifest-path "$1/Cargo.toml" \
    --target-dir "$target" >"$out/$name.cargo.log" 2>&1 || {
    cat "$out/$name.cargo.log" >&2
    echo "compiler-instructions: the compile of $1 failed" >&2
    return 1
  }
}

# Runs a recorded compile under callgrind with the toolchain's own rustc
# binary (rustup's proxy would be the profiled program otherwise), without
# incremental state, stopping after expansion.
profile() {  # crate-dir
  local name args=() arg rustc sysroot
  name=$(basename "$1")
  while IFS= read -r -d '' arg; do
    case $arg in incremental=*) unset 'args[-1]'; continue ;; esac
    args+=("$arg")
  done <"$out/$name.args"
  rustc=${args[0]}
  sysroot=$(RUSTUP_TOOLCHAIN=nightly "$rustc" --print sysroot)
  (cd "$1" && LD_LIBRARY_PATH=$sysroot/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
    valgrind --tool=callgrind --callgrind-out-file="$out/$name.callgrind" \
    "$sysroot/bin/rustc" "${args[@]:1}" -Z no-analysis >"$out/$name.callgrind.log" 2>&1) || {
    cat "$out/$name.callgrind.log" >&2
    echo "compiler-instructions: the profiled compile of $1 failed" >&2
    return 1
  }
}

dirs=()
for dir in "$crates"/*-with "$crates"/*-without "$crates"/*-pasted; do
  [ -d "$dir" ] && dirs+=("$dir")
done
for dir in "${dirs[@]}"; do record "$dir"; done
running=0
for dir in "${dirs[@]}"; do
  profile "$dir" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

# Instructions of one pass, callees included: `expand_crate`, or `parse`
# (reading the crate's source into its syntax tree).
instructions() {  # crate-name pass
  local file=$out/$1.callgrind pattern
  [ -f "$file" ] || { echo "compiler-instructions: no profile for $1" >&2; return 1; }
  case $2 in
    expand) pattern='MacroExpander>::expand_crate ' ;;
    parse) pattern='rustc_interface::passes::parse ' ;;
  esac
  callgrind_annotate --inclusive=yes --threshold=100 "$file" 2>/dev/null |
    awk -v pattern="$pattern" '!found && index($0, pattern) { gsub(",", "", $1); print $1; found = 1 }
         END { if (!found) exit 1 }' || {
    echo "compiler-instructions: no $2 pass in the profile of $1" >&2
    return 1
  }
}
# Parse plus expansion: the pasted crate parses the expansion before
# expanding, the crate with the macro parses it inside expansion.
both() {
  local parse expand
  parse=$(instructions "$1" parse) && expand=$(instructions "$1" expand) || return 1
  echo $((parse + expand))
}

items=$(($(grep -c '^pub struct' "$crates/identity-without/src/lib.rs") - 1))
declare -A per_item
{
  echo "Whole macro per invocation inside the compiler, thousands of instructions"
  echo "(callgrind, the parse and expand_crate passes with minus without the macro, / $items;"
  echo "proc-macros at opt-level 0; ours split into the compiler's parsing and expansion"
  echo "of the pasted expansion, and the macro machinery):"
  for dir in "$crates"/*-with; do
    kind=$(basename "$dir" -with)
    w=$(both "$kind-with")
    wo=$(both "$kind-without")
    per_item[$kind]=$(awk -v a="$w" -v b="$wo" -v n="$items" 'BEGIN { printf "%.0f", (a - b) / n / 1000 }')
    line=$(printf '  %-22s %8s' "$kind" "${per_item[$kind]}")
    if [ -d "$crates/$kind-pasted" ]; then
      p=$(both "$kind-pasted")
      line+=$(awk -v a="$w" -v b="$wo" -v p="$p" -v n="$items" \
        'BEGIN { printf "  = %.0f compiler on the code + %.0f machinery", (p - b) / n / 1000, (a - p) / n / 1000 }')
    fi
    echo "$line"
  done
  ratio() {  # label ours theirs
    if [ -n "${per_item[$2]:-}" ] && [ -n "${per_item[$3]:-}" ]; then
      awk -v a="${per_item[$2]}" -v b="${per_item[$3]}" -v l="$1" \
        'BEGIN { printf "  %-44s %5.2f  (target <= 0.6 in time)\n", l, a / b }'
    fi
  }
  echo "Ours / theirs in instructions:"
  ratio "derive(ULE) / derive(SynULE)" derive-ule synule-derive
  ratio "make_ule / SynULE make_ule" make-ule synule-make
  ratio "derive(ULE) / derive(SynULE-current)" derive-ule synule-current-derive
  ratio "make_ule / SynULE-current make_ule" make-ule synule-current-make
} >"$summary"
cat "$summary"
