#!/usr/bin/env bash
# What one generated item costs the compiler, in callgrind instructions of
# stable rustc, this tree against an earlier revision (default 97c8613, the
# main before the soundness and one-error work) and against SynULE where it
# has the same macro. For each kind of item, two user crates of N items: one
# whose items invoke the macro and one with the same structs without it;
# each is compiled once with `--emit=metadata` (what `cargo check` pays)
# and once as a full debug build, and
#   per item = (with - without) / N.
# The macro's own time is the proc-macro call with its callees (the
# binding, the engine and every call into the compiler's bridge), in the
# metadata compile: with minus without, / N.
#
# Kinds: derive(ULE) on 4 fields; make_ule on 6 built-in fields; make_ule
# on the same struct with 2 of its 6 fields other make_ule companions;
# make_varule {u32, Cow<str>}; make_varule with a multi-field tail
# {u32, u8, Cow<str>, TarnVec<u16>}.
#
# Usage: bench/item-cost.sh [OUT_DIR] [REV]   (default: build-bench/, 97c8613)
# Environment: TARNVEC_ITEM_COST_ITEMS (items per crate, default 100),
# TARNVEC_BENCH_JOBS (parallel callgrind runs, default 4),
# TARNVEC_ITEM_COST_KINDS (default: all), TARNVEC_ANCHORS (bench/anchors.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export PATH="$HOME/.cargo/bin:$PATH"
base=${1:-$root/build-bench}
mkdir -p "$base"
base=$(cd "$base" && pwd)
rev=${2:-97c8613}
out=$base/item-cost
items=${TARNVEC_ITEM_COST_ITEMS:-100}
jobs=${TARNVEC_BENCH_JOBS:-4}
kinds=${TARNVEC_ITEM_COST_KINDS:-derive-ule make-ule make-ule-companions make-varule make-varule-multi}
summary=$base/item-cost.txt
if ! command -v valgrind >/dev/null 2>&1; then
  echo "item-cost: valgrind (callgrind) is needed" >&2
  exit 2
fi
# shellcheck source=bench/anchors.sh
. "$root/bench/anchors.sh"
find_anchors item-cost synule/Cargo.toml
mkdir -p "$out"

# The earlier revision's macros and runtime, exported beside the crates.
old=$out/tree-old
if [ ! -f "$old/.rev" ] || [ "$(cat "$old/.rev")" != "$(git rev-parse "$rev")" ]; then
  rm -rf "$old"
  mkdir -p "$old"
  git archive "$rev" | tar -x -C "$old"
  git rev-parse "$rev" >"$old/.rev"
fi

# One item: `$1` kind, `$2` engine (new, old, syn), `$3` with|without,
# `$4` name suffix.
emit_item() {
  local kind=$1 engine=$2 with=$3 n=$4 macros=tarnvec_derive
  if [ "$engine" = syn ]; then macros=synule; fi
  case $kind in
    derive-ule)
      if [ "$with" = with ]; then
        if [ "$engine" = syn ]; then
          echo "#[derive(synule::SynULE, Copy, Clone)]"
        else
          echo "#[derive(tarnvec_derive::ULE, Copy, Clone)]"
        fi
      else
        echo "#[derive(Copy, Clone)]"
      fi
      echo "#[repr(C, packed)]"
      echo "pub struct P${n}ULE { pub id: tarnvec::ule::RawBytesULE<4>, pub kind: u8," \
        "pub flag: bool, pub code: tarnvec::ule::RawBytesULE<2> }"
      ;;
    make-ule | make-ule-companions)
      if [ "$with" = with ]; then echo "#[$macros::make_ule(Rec${n}ULE)]"; fi
      echo "#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]"
      if [ "$kind" = make-ule ]; then
        echo "pub struct Rec$n { pub id: u32, pub kind: u8, pub flag: bool," \
          "pub code: u16, pub big: i64, pub small: i16 }"
      else
        echo "pub struct Rec$n { pub id: u32, pub kind: u8, pub flag: bool," \
          "pub code: u16, pub left: Inner, pub right: Inner }"
      fi
      ;;
    make-varule)
      if [ "$with" = with ]; then echo "#[tarnvec_derive::make_varule(Var${n}ULE)]"; fi
      echo "#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]"
      echo "pub struct Var$n<'a> { pub id: u32, pub name: Cow<'a, str> }"
      ;;
    make-varule-multi)
      if [ "$with" = with ]; then echo "#[tarnvec_derive::make_varule(Var${n}ULE)]"; fi
      echo "#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]"
      echo "pub struct Var$n<'a> { pub id: u32, pub kind: u8," \
        "pub name: Cow<'a, str>, pub scores: TarnVec<'a, u16> }"
      ;;
  esac
}

make_crate() {  # dir kind engine with|without
  local dir=$1 kind=$2 engine=$3 with=$4 tree=$root macros i
  if [ "$engine" = old ]; then tree=$old; fi
  mkdir -p "$dir/src"
  macros="tarnvec_derive = { path = \"$tree\" }"
  if [ "$engine" = syn ]; then macros="synule = { path = \"$anchors/synule\" }"; fi
  cat >"$dir/Cargo.toml" <<TOML
[package]
name = "cost-$kind-$engine-$with"
version = "0.0.0"
edition = "2021"
publish = false

[workspace]

[dependencies]
$macros
tarnvec = { path = "$tree/runtime" }
TOML
  {
    echo "#![allow(dead_code, unused_imports)]"
    echo "use std::borrow::Cow;"
    echo "use tarnvec::TarnVec;"
    if [ "$kind" = make-ule-companions ]; then
      if [ "$engine" = syn ]; then echo "#[synule::make_ule(InnerULE)]"
      else echo "#[tarnvec_derive::make_ule(InnerULE)]"; fi
      echo "#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]"
      echo "pub struct Inner { pub a: u16, pub b: u8 }"
    fi
    # Both crates of a pair invoke the macro once, so that loading it and
    # its first call cancel out.
    emit_item "$kind" "$engine" with Warm
    for ((i = 0; i < items; i++)); do emit_item "$kind" "$engine" "$with" "$i"; done
  } >"$dir/src/lib.rs"
}

# Builds a crate with cargo through a wrapper that records the rustc command
# line of the measured crate.
record() {  # dir engine
  local name
  name=$(basename "$1")
  TARNVEC_RECORD_PREFIX=cost_ TARNVEC_RUSTC_ARGS=$out/$name.args \
    RUSTC_WRAPPER=$root/bench/rustc-record.sh \
    scripts/cargo-offline.sh build --quiet -j4 --lib --manifest-path "$1/Cargo.toml" \
    --target-dir "$out/target-$2" >"$out/$name.cargo.log" 2>&1 || {
    cat "$out/$name.cargo.log" >&2
    echo "item-cost: the build of $1 failed" >&2
    return 1
  }
}

# The recorded compile once more under callgrind, without incremental
# state, writing into its own directory; `$2` is metadata or full.
profile() {  # dir mode
  local name args=() arg rustc sysroot skip=0 dest
  name=$(basename "$1")
  dest=$out/emit/$name-$2
  mkdir -p "$dest"
  while IFS= read -r -d '' arg; do
    if [ "$skip" = 1 ]; then skip=0; continue; fi
    case $arg in
      incremental=*) unset 'args[-1]'; continue ;;
      --out-dir) skip=1; continue ;;
      --emit=*)
        if [ "$2" = metadata ]; then arg=--emit=metadata; fi ;;
    esac
    args+=("$arg")
  done <"$out/$name.args"
  rustc=${args[0]}
  sysroot=$("$rustc" --print sysroot)
  (cd "$1" && LD_LIBRARY_PATH=$sysroot/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
    valgrind --tool=callgrind --callgrind-out-file="$out/$name-$2.callgrind" \
    "$sysroot/bin/rustc" "${args[@]:1}" --out-dir "$dest" \
    >"$out/$name-$2.log" 2>&1) || {
    cat "$out/$name-$2.log" >&2
    echo "item-cost: the profiled compile of $1 ($2) failed" >&2
    return 1
  }
}

total() {  # profile
  awk '/^totals:/ { print $2; found = 1 } END { if (!found) exit 1 }' "$1"
}
# Instructions of the proc-macro calls, callees included: the client side
# of the bridge (the macro library's own code, which calls back into the
# compiler for every token it reads or builds).
macro_own() {  # profile
  callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null |
    awk 'index($0, "reify_to_extern_c_fn_hrt_bridge::wrapper [") {
           gsub(",", "", $1); if ($1 ~ /^[0-9]+$/) sum += $1 }
         END { print sum + 0 }'
}

crates=()
for kind in $kinds; do
  engines="new old"
  case $kind in derive-ule | make-ule | make-ule-companions)
    if [ -n "$anchors" ]; then engines="new old syn"; fi ;;
  esac
  for engine in $engines; do
    for with in with without; do
      dir=$out/crates/cost-$kind-$engine-$with
      make_crate "$dir" "$kind" "$engine" "$with"
      crates+=("$dir")
    done
  done
done
for dir in "${crates[@]}"; do
  engine=${dir##*/cost-}
  engine=${engine%-with*}
  engine=${engine##*-}
  record "$dir" "$engine"
done
# Every profile's exit status is waited for: a failed one stops the
# script instead of turning into a figure.
pids=()
for dir in "${crates[@]}"; do
  for mode in metadata full; do
    profile "$dir" "$mode" &
    pids+=($!)
    if [ "${#pids[@]}" -ge "$jobs" ]; then
      wait "${pids[0]}"
      pids=("${pids[@]:1}")
    fi
  done
done
for pid in "${pids[@]}"; do wait "$pid"; done
# Each profile has a total, and each crate that calls the macro shows its
# bridge calls: otherwise a figure below would be made of nothing (a
# missing profile, or a bridge symbol that another rustc names otherwise).
for dir in "${crates[@]}"; do
  for mode in metadata full; do
    profile_file=$out/${dir##*/}-$mode.callgrind
    total "$profile_file" >/dev/null || {
      echo "item-cost: no total in $profile_file" >&2
      exit 1
    }
  done
  case $dir in *-with)
    [ "$(macro_own "$out/${dir##*/}-metadata.callgrind")" -gt 0 ] || {
      echo "item-cost: no proc-macro bridge calls found in ${dir##*/}" >&2
      exit 1
    } ;;
  esac
done
# The compiled outputs are large and nothing below reads them.
rm -rf "$out/emit"

per_item() {  # kind engine mode measure
  local w wo
  w=$($4 "$out/cost-$1-$2-with-$3.callgrind")
  wo=$($4 "$out/cost-$1-$2-without-$3.callgrind")
  awk -v a="$w" -v b="$wo" -v n="$items" 'BEGIN { printf "%.2f", (a - b) / n / 1e6 }'
}
{
  echo "Per item, millions of instructions of rustc (callgrind, stable, with minus"
  echo "without the macro, / $items); earlier revision $rev -> this tree [SynULE]:"
  printf '  %-22s %-22s %-22s %s\n' kind "--emit=metadata" "full debug build" "macro's own time"
  for kind in $kinds; do
    row=$(printf '  %-22s' "$kind")
    for measure in "metadata total" "full total" "metadata macro_own"; do
      set -- $measure
      cell="$(per_item "$kind" old "$1" "$2") -> $(per_item "$kind" new "$1" "$2")"
      if [ -f "$out/cost-$kind-syn-with-$1.callgrind" ]; then
        cell+=" [$(per_item "$kind" syn "$1" "$2")]"
      fi
      row+=$(printf ' %-22s' "$cell")
    done
    echo "$row"
  done
  if [[ " $kinds " == *" make-ule "* && " $kinds " == *" make-ule-companions "* ]]; then
    for mode in metadata full; do
      awk -v a="$(per_item make-ule-companions new "$mode" total)" \
        -v b="$(per_item make-ule new "$mode" total)" -v m="$mode" \
        'BEGIN { printf "  make_ule with 2 companion fields / with built-in fields, %s: %.2f (target <= 1.10)\n", m, a / b }'
    done
  fi
} >"$summary"
cat "$summary"
