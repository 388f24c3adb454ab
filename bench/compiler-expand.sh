#!/usr/bin/env bash
# Cost of one macro invocation as the compiler sees it: the binding's token
# conversions, the engine, and the compiler's bridge building every output
# token, next to the bridge's own round trip through an identity attribute.
#
# For each macro it generates two user crates of N items, one whose items
# invoke the macro and one whose items are otherwise the same, and reads the
# `expand_crate` pass of nightly rustc's `-Z time-passes` for each:
#   per invocation = (median with macro - median without) / N.
# For our macros a third crate has the expansion pasted in (tarnvec-expand
# --no-format of the crate with the macro), which splits that cost in two:
# the compiler's own work on the expanded code (pasted - without) and the
# macro machinery, bridge, binding and engine (with - pasted).
# Two syn 1 + quote anchors are measured beside them: SynULE, the shared
# anchor (../shared/anchors/synule), written before our output named
# everything from the crate root, prefixed its constants with `__TARNVEC_` and
# checked the layout at compile time, so it emits less code than we do; and
# SynULE-current (bench/synule-current), the same anchor emitting exactly our
# current tokens. Before timing anything the script compares the
# `-Z unpretty=expanded` output and the `-Z macro-stats` table of our crates
# with SynULE-current's and stops if they differ.
# Everything is done twice: at cargo's defaults (proc-macros at opt-level 0,
# what users get) and with `[profile.dev.build-override] opt-level = 3`
# (build.rs then compiles the engine with -O3 too).
#
# Usage: bench/compiler-expand.sh [OUT_DIR]   (default: build-bench/)
# Environment: TARNVEC_BENCH_ITEMS (items per crate, default 1000),
# TARNVEC_BENCH_EXPAND_RUNS (measured compiles per crate, default 5),
# TARNVEC_BENCH_KEEP=1 (keep the build directories, about 9 MB per item).
# The table is printed and also written to OUT_DIR/compiler-expand.txt, which
# scripts/bench.sh prints again after its own summary.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export PATH="$HOME/.cargo/bin:$PATH"
base=${1:-$root/build-bench}
out=$base/compiler
summary=$base/compiler-expand.txt
items=${TARNVEC_BENCH_ITEMS:-1000}
runs=${TARNVEC_BENCH_EXPAND_RUNS:-5}
for value in "$items" "$runs"; do
  if ! [[ $value =~ ^[1-9][0-9]*$ ]]; then
    echo "compiler-expand: item and run counts must be positive integers" \
      "(got '$value')" >&2
    exit 2
  fi
done
mkdir -p "$out"
# The build directories grow with the item count (about 9 MB per item, both
# opt-levels): refuse to start where they would fill the disk, and remove them
# on the way out unless TARNVEC_BENCH_KEEP=1 asks to keep them.
need_kb=$((items * 9 * 1024))
free_kb=$(df -Pk "$out" | awk 'NR == 2 { print $4 }')
if [ -n "$free_kb" ] && [ "$free_kb" -lt $((need_kb + 2 * 1024 * 1024)) ]; then
  echo "compiler-expand: $items items need about $((need_kb / 1024)) MB of" \
    "disk in $out and $((free_kb / 1024)) MB are free: lower" \
    "TARNVEC_BENCH_ITEMS or choose another OUT_DIR" >&2
  exit 2
fi
if [ "${TARNVEC_BENCH_KEEP:-0}" != 1 ]; then
  trap 'rm -rf "$out"/target-opt*' EXIT
fi
# The shared SynULE anchor is measured beside our macros when the anchors are
# found; SynULE-current is part of this checkout.
# shellcheck source=bench/anchors.sh
. "$root/bench/anchors.sh"
find_anchors compiler-expand synule/Cargo.toml
[ -n "$anchors" ] || echo "compiler-expand: SynULE is left out" >&2

# -Z time-passes needs a nightly compiler. With rustup, select it per command
# (never let rustup download one); without rustup, the installed rustc must
# itself be a nightly.
toolchain=()
if command -v rustup >/dev/null 2>&1; then
  if rustup toolchain list | grep -q '^nightly'; then
    toolchain=(env RUSTUP_TOOLCHAIN=nightly RUSTUP_AUTO_INSTALL=0)
  fi
elif rustc --version 2>/dev/null | grep -q nightly; then
  toolchain=(env)
fi
# proc-macro2 1.0.47 switches on unstable proc_macro features that a newer
# nightly no longer has, unless `-Z allow-features` leaves them out.
if [ "${#toolchain[@]}" -gt 0 ]; then toolchain+=(RUSTFLAGS=-Zallow-features=); fi
if [ "${#toolchain[@]}" -eq 0 ]; then
  notice="Whole macro inside the compiler: skipped (no nightly toolchain;"
  notice+=" 'rustup toolchain install nightly' enables it)"
  echo "$notice"
  echo "$notice" >"$summary"
  exit 0
fi

cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" -j6 --target tarnvec-expand >/dev/null
expand_tool=$root/build/tarnvec-expand

# The measured items, one line each after its attributes. `$1` is the crate
# kind, `$2` is "with" or "without" the macro, `$3` the item's name suffix.
ule_struct() {
  echo "#[repr(C, packed)]"
  echo "pub struct P$1ULE { pub id: tarnvec::ule::RawBytesULE<4>," \
    "pub kind: u8, pub flag: bool, pub code: tarnvec::ule::RawBytesULE<2> }"
}
var_struct() {
  echo "#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]"
  echo "pub struct Var$1<'a> { pub id: u32, pub kind: u8," \
    "pub name: Cow<'a, str>, pub scores: TarnVec<'a, u16> }"
}
rec_struct() {
  echo "#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]"
  echo "pub struct Rec$1 { pub id: u32, pub kind: u8, pub flag: bool," \
    "pub code: u16 }"
}
emit_item() {  # kind with|without name
  local kind=$1 with=$2 name=$3
  case $kind in
    derive-ule)
      if [ "$with" = with ]; then
        echo "#[derive(tarnvec_derive::ULE, Copy, Clone)]"
      else
        echo "#[derive(Copy, Clone)]"
      fi
      ule_struct "$name"
      ;;
    make-ule)
      if [ "$with" = with ]; then
        echo "#[tarnvec_derive::make_ule(Rec${name}ULE)]"
      fi
      rec_struct "$name"
      ;;
    make-varule)
      if [ "$with" = with ]; then
        echo "#[tarnvec_derive::make_varule(Var${name}ULE)]"
      fi
      var_struct "$name"
      ;;
    synule-derive)
      if [ "$with" = with ]; then
        echo "#[derive(synule::SynULE, Copy, Clone)]"
      else
        echo "#[derive(Copy, Clone)]"
      fi
      ule_struct "$name"
      ;;
    synule-make)
      if [ "$with" = with ]; then
        echo "#[synule::make_ule(Rec${name}ULE)]"
      fi
      rec_struct "$name"
      ;;
    synule-current-derive)
      if [ "$with" = with ]; then
        echo "#[derive(synule_current::SynULE, Copy, Clone)]"
      else
        echo "#[derive(Copy, Clone)]"
      fi
      ule_struct "$name"
      ;;
    synule-current-make)
      if [ "$with" = with ]; then
        echo "#[synule_current::make_ule(Rec${name}ULE)]"
      fi
      rec_struct "$name"
      ;;
    identity)
      if [ "$with" = with ]; then echo "#[identity_bench::identity]"; fi
      rec_struct "$name"
      ;;
  esac
}

make_crate() {  # dir kind with|without opt-level
  local dir=$1 kind=$2 with=$3 opt=$4 i
  mkdir -p "$dir/src"
  {
    cat <<TOML
[package]
name = "expand-$kind-$with"
version = "0.0.0"
edition = "2021"
publish = false

[workspace]

[dependencies]
tarnvec_derive = { path = "$root" }
tarnvec = { path = "$root/runtime" }
identity-bench = { path = "$root/bench/identity" }
synule-current = { path = "$root/bench/synule-current" }
TOML
    if [ -n "$anchors" ]; then
      printf 'synule = { path = "%s/synule" }\n' "$anchors"
    fi
    if [ "$opt" != 0 ]; then
      printf '\n[profile.dev.build-override]\nopt-level = %s\n' "$opt"
    fi
  } >"$dir/Cargo.toml"
  {
    echo "#![allow(dead_code, unused_imports)]"
    # make_varule reads its field types by their last path segment.
    echo "use std::borrow::Cow;"
    echo "use tarnvec::TarnVec;"
    # Both crates of a pair carry one invocation of the macro, so loading the
    # proc-macro library and its first call cancel out in the difference.
    emit_item "$kind" with Warm
    for ((i = 0; i < items; i++)); do
      emit_item "$kind" "$with" "$i"
    done
  } >"$dir/src/lib.rs"
}

# One compile of the user crate alone (its dependencies are built); prints
# the seconds of its expand_crate pass.
expand_seconds() {  # dir target-dir
  local log=$1/time-passes.log
  touch "$1/src/lib.rs"
  "${toolchain[@]}" scripts/cargo-offline.sh rustc --quiet --lib \
    --manifest-path "$1/Cargo.toml" --target-dir "$2" \
    -- -Z time-passes >"$log" 2>&1 || {
    cat "$log" >&2
    echo "compiler-expand: the compile of $1 failed" >&2
    return 1
  }
  # Lines read "time:   0.012; rss: ...  expand_crate"; macro_expand_crate
  # is a different pass and must not match.
  awk '$1 == "time:" && $NF == "expand_crate" { sub(/;$/, "", $2); print $2;
       found = 1; exit } END { if (!found) exit 1 }' "$log" || {
    echo "compiler-expand: no expand_crate line in $log" >&2
    return 1
  }
}

# The user crate as the compiler expands it, into `$3`, and the compiler's
# `-Z macro-stats` table into `$3.stats`: every macro invoked, by the path it
# was invoked with, and the size of its direct output. The expansion alone
# cannot tell `::core::assert!` from `assert!` or `derive(::core::cmp::Eq)`
# from `derive(Eq)`, as both expand to the same code; the table can.
expanded_source() {  # dir target-dir file
  "${toolchain[@]}" scripts/cargo-offline.sh rustc --quiet --lib \
    --manifest-path "$1/Cargo.toml" --target-dir "$2" \
    -- -Z unpretty=expanded -Z macro-stats >"$3" 2>"$3.log" || {
    cat "$3.log" >&2
    echo "compiler-expand: the expansion of $1 failed" >&2
    return 1
  }
  # Its rows, spaces collapsed (the name column's width follows the longest
  # name) and sorted; the heading line names the crate.
  grep '^macro-stats ' "$3.log" | grep -v 'MACRO EXPANSION STATS:' |
    awk '{ $1 = $1; print }' | sort >"$3.stats"
}

# SynULE-current stands for the same work as our macro only while it emits
# the same tokens: the two crates' expansions and macro tables must be equal
# once the macros' own paths read alike.
check_same_expansion() {  # ours theirs
  local dir=$out/same-expansion target=$out/target-opt0 file
  mkdir -p "$dir"
  expanded_source "$out/opt0/$1-with" "$target" "$dir/$1.rs"
  expanded_source "$out/opt0/$2-with" "$target" "$dir/$2.rs"
  for file in "$dir/$2.rs" "$dir/$2.rs.stats"; do
    sed -i -e 's/synule_current::SynULE/tarnvec_derive::ULE/g' \
      -e 's/synule_current::make_ule/tarnvec_derive::make_ule/g' "$file"
  done
  if ! grep -q 'tarnvec_derive::' "$dir/$1.rs.stats"; then
    echo "compiler-expand: FAILED: no tarnvec_derive macro in the -Z macro-stats" \
      "table of $1 ($dir/$1.rs.log)" >&2
    exit 1
  fi
  for file in "$1.rs" "$1.rs.stats"; do
    if ! cmp -s "$dir/$file" "$dir/${file/#$1/$2}"; then
      diff -u "$dir/$file" "$dir/${file/#$1/$2}" | head -40 >&2 || true
      echo "compiler-expand: FAILED: $2 no longer emits the same tokens as $1" \
        "(see $dir); bring bench/synule-current up to our output" >&2
      exit 1
    fi
  done
  echo "-- $1 and $2 emit the same tokens: equal -Z unpretty=expanded output" \
    "($(wc -c <"$dir/$1.rs") bytes) and -Z macro-stats tables"
}

median() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2
  }'
}

# Largest minus smallest run: how far apart two compiles of the same crate
# land on this machine, to read the differences against.
spread() {
  sort -g | awk 'NR == 1 { low = $1 } { high = $1 } END { print high - low }'
}

is_ours() { case $1 in derive-ule | make-ule | make-varule) return 0 ;; esac; return 1; }

kinds=(derive-ule synule-current-derive make-ule synule-current-make make-varule identity)
if [ -n "$anchors" ]; then
  kinds=(derive-ule synule-derive synule-current-derive make-ule synule-make
    synule-current-make make-varule identity)
fi
declare -A per_item round_cost compiler_part machinery_part
details=()
for opt in 0 3; do
  target=$out/target-opt$opt
  for kind in "${kinds[@]}"; do
    for with in with without; do
      dir=$out/opt$opt/$kind-$with
      make_crate "$dir" "$kind" "$with" "$opt"
      # Builds the dependencies and warms the caches, outside the measurement.
      expand_seconds "$dir" "$target" >/dev/null
    done
    if is_ours "$kind"; then
      dir=$out/opt$opt/$kind-pasted
      make_crate "$dir" "$kind" with "$opt"
      sed -i "s/^name = \"expand-$kind-with\"/name = \"expand-$kind-pasted\"/" "$dir/Cargo.toml"
      "$expand_tool" --no-format "$dir/src/lib.rs" >"$dir/src/lib.rs.pasted"
      mv "$dir/src/lib.rs.pasted" "$dir/src/lib.rs"
      expand_seconds "$dir" "$target" >/dev/null
    fi
  done
  if [ "$opt" = 0 ]; then
    check_same_expansion derive-ule synule-current-derive
    check_same_expansion make-ule synule-current-make
  fi
  echo "-- proc-macros at opt-level $opt: $runs rounds of $items items with and" \
    "without each macro (${kinds[*]}), interleaved"
  declare -A with_times=() without_times=() pasted_times=()
  for ((run = 0; run < runs; run++)); do
    # Every round compiles every crate once, so that a change in the
    # machine's load hits all macros alike.
    for kind in "${kinds[@]}"; do
      w=$(expand_seconds "$out/opt$opt/$kind-with" "$target")
      wo=$(expand_seconds "$out/opt$opt/$kind-without" "$target")
      with_times[$kind]+="$w "
      without_times[$kind]+="$wo "
      if is_ours "$kind"; then
        pasted_times[$kind]+="$(expand_seconds "$out/opt$opt/$kind-pasted" "$target") "
      fi
      round_cost[$kind,$opt,$run]=$(awk -v a="$w" -v b="$wo" 'BEGIN { print a - b }')
    done
  done
  for kind in "${kinds[@]}"; do
    read -r -a ws <<<"${with_times[$kind]}"
    read -r -a wos <<<"${without_times[$kind]}"
    with_median=$(printf '%s\n' "${ws[@]}" | median)
    without_median=$(printf '%s\n' "${wos[@]}" | median)
    echo "   $kind expand_crate with: ${ws[*]} s; without: ${wos[*]} s"
    per_item[$kind,$opt]=$(awk -v a="$with_median" -v b="$without_median" \
      -v n="$items" 'BEGIN { printf "%.1f", (a - b) / n * 1e6 }')
    if is_ours "$kind"; then
      read -r -a ps <<<"${pasted_times[$kind]}"
      pasted_median=$(printf '%s\n' "${ps[@]}" | median)
      echo "   $kind expand_crate pasted: ${ps[*]} s"
      compiler_part[$kind,$opt]=$(awk -v a="$pasted_median" -v b="$without_median" \
        -v n="$items" 'BEGIN { printf "%.1f", (a - b) / n * 1e6 }')
      machinery_part[$kind,$opt]=$(awk -v a="$with_median" -v b="$pasted_median" \
        -v n="$items" 'BEGIN { printf "%.1f", (a - b) / n * 1e6 }')
    fi
    with_spread=$(printf '%s\n' "${ws[@]}" | spread)
    without_spread=$(printf '%s\n' "${wos[@]}" | spread)
    format='  %-21s opt-level %s: (%.3f s - %.3f s) / %d;'
    format+=' runs spread over %.3f s and %.3f s'
    # shellcheck disable=SC2059  # the format is the one above
    details+=("$(printf "$format" "$kind" "$opt" "$with_median" \
      "$without_median" "$items" "$with_spread" "$without_spread")")
  done
  unset with_times without_times pasted_times
done

# Ours over an anchor's per-item cost, one ratio per round; the median and
# the range of the rounds.
ratio_row() {  # label ours theirs opt
  local ratios=() run
  for ((run = 0; run < runs; run++)); do
    ratios+=("$(awk -v a="${round_cost[$2,$4,$run]}" -v b="${round_cost[$3,$4,$run]}" \
      'BEGIN { if (b > 0) print a / b; else print "nan" }')")
  done
  local med range
  med=$(printf '%s\n' "${ratios[@]}" | median)
  range=$(printf '%s\n' "${ratios[@]}" | sort -g | awk 'NR == 1 { l = $1 } { h = $1 } END { printf "%.2f..%.2f", l, h }')
  local verdict=""
  if [ "$4" = 0 ]; then
    verdict=$(awk -v m="$med" 'BEGIN { print (m <= 0.6) ? "target <= 0.6  met" : "target <= 0.6  MISSED" }')
  fi
  printf '  %-44s opt-level %s: %5.2f  (rounds %s)  %s\n' "$1" "$4" "$med" "$range" "$verdict"
}

{
  echo "Whole macro per invocation inside the compiler, µs"
  echo "(expand_crate with minus without the macro, medians of $runs interleaved rounds, / $items):"
  printf '  %-22s %12s %12s\n' "" "opt-level 0" "opt-level 3"
  row() { printf '  %-22s %12s %12s\n' "$1" "${per_item[$2,0]}" "${per_item[$2,3]}"; }
  row "derive(ULE)" derive-ule
  row "make_ule" make-ule
  row "make_varule" make-varule
  if [ -n "$anchors" ]; then
    row "SynULE derive" synule-derive
    row "SynULE make" synule-make
  fi
  row "SynULE-current derive" synule-current-derive
  row "SynULE-current make" synule-current-make
  row "identity" identity
  echo "Our macros split in two, µs per item (pasted expansion - without; with - pasted):"
  printf '  %-14s %25s %25s\n' "" "opt-level 0" "opt-level 3"
  for kind in derive-ule make-ule make-varule; do
    printf '  %-14s %12s + %-12s %12s + %-12s\n' "$kind" \
      "${compiler_part[$kind,0]}" "${machinery_part[$kind,0]}" \
      "${compiler_part[$kind,3]}" "${machinery_part[$kind,3]}"
  done
  echo "  (first: the compiler's work on the expanded code; second: the macro's machinery)"
  if [ -n "$anchors" ]; then
    echo "Ours / SynULE, the shared anchor (emits less code than we do now)," \
      "per item (median of the rounds' ratios):"
    for opt in 0 3; do
      ratio_row "derive(ULE) / derive(SynULE)" derive-ule synule-derive "$opt"
      ratio_row "make_ule / SynULE make_ule" make-ule synule-make "$opt"
    done
  fi
  echo "Ours / SynULE-current, the same-work anchor (emits exactly our tokens)," \
    "per item (median of the rounds' ratios):"
  for opt in 0 3; do
    ratio_row "derive(ULE) / derive(SynULE-current)" derive-ule synule-current-derive "$opt"
    ratio_row "make_ule / SynULE-current make_ule" make-ule synule-current-make "$opt"
  done
  printf '%s\n' "${details[@]}"
} >"$summary"
echo
cat "$summary"
