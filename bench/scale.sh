#!/usr/bin/env bash
# How the cost of derive(ULE) grows with the number of fields: one packed
# struct of N fields (N = 10, 100, 1,000, 10,000), built as a user crate
# (dependencies built beforehand) in four ways:
#   plain     the struct alone, no derive
#   derive    #[derive(ULE)] through tarnvec_derive
#   expanded  the expansion pasted in (tarnvec-expand), so no macro runs
#   engine    tarnvec-expand alone on the source: the engine's own share
# and with SynULE (the shared syn anchor) as `synule`. Prints wall seconds
# and peak memory per case, and the growth factor from one N to the next
# (10 is linear).
#
# Usage: bench/scale.sh [OUT_DIR]   (default: build-bench/)
# Environment: TARNVEC_SCALE_FIELDS (default "10 100 1000 10000"),
# TARNVEC_BENCH_CPUS (taskset cores, default 13,14), TARNVEC_ANCHORS.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export PATH="$HOME/.cargo/bin:$PATH"
out=${1:-$root/build-bench}/scale
fields=${TARNVEC_SCALE_FIELDS:-10 100 1000 10000}
cpus=${TARNVEC_BENCH_CPUS:-13,14}
# shellcheck source=bench/anchors.sh
. "$root/bench/anchors.sh"
find_anchors scale synule/Cargo.toml
[ -n "$anchors" ] || echo "scale: SynULE is left out" >&2
mkdir -p "$out"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" -j6 --target tarnvec-expand >/dev/null
expand=$root/build/tarnvec-expand

source_of() {  # n derive|plain|synule
  local n=$1 kind=$2 i
  local -a types=(u8 "RawBytesULE<2>" bool "RawBytesULE<4>")
  echo "#![allow(dead_code)]"
  echo "use tarnvec::ule::RawBytesULE;"
  case $kind in
    derive) echo "use tarnvec_derive::ULE;"; echo "#[derive(ULE, Copy, Clone)]" ;;
    synule) echo "use synule::SynULE;"; echo "#[derive(SynULE, Copy, Clone)]" ;;
    plain) echo "#[derive(Copy, Clone)]" ;;
  esac
  echo "#[repr(C, packed)]"
  echo "pub struct Wide {"
  for ((i = 0; i < n; i++)); do echo "    pub f$i: ${types[i % 4]},"; done
  echo "}"
  echo "fn main() {}"
}

make_crate() {  # dir kind
  mkdir -p "$1/src"
  {
    printf '[package]\nname = "scale-%s"\nversion = "0.0.0"\nedition = "2021"\n' "$2"
    printf 'publish = false\n\n[workspace]\n\n[dependencies]\n'
    printf 'tarnvec = { path = "%s/runtime" }\n' "$root"
    printf 'tarnvec_derive = { path = "%s" }\n' "$root"
    if [ -n "$anchors" ]; then printf 'synule = { path = "%s/synule" }\n' "$anchors"; fi
  } >"$1/Cargo.toml"
}

# Builds the crate in $1 (its dependencies already built) from scratch;
# prints "seconds peak-MB".
build_once() {
  touch "$1/src/main.rs"
  # No incremental state of an earlier size may be loaded or reused.
  rm -rf "$out/target/debug/incremental"
  /usr/bin/time -f "%e %M" -o "$out/time.txt" taskset -c "$cpus" \
    scripts/cargo-offline.sh build --quiet -j2 --manifest-path "$1/Cargo.toml" \
    --target-dir "$out/target" 2>"$out/build.log" || {
    cat "$out/build.log" >&2
    return 1
  }
  awk '{ printf "%.2f %.0f\n", $1, $2 / 1024 }' "$out/time.txt"
}

kinds=(plain derive expanded engine)
if [ -n "$anchors" ]; then kinds+=(synule); fi
declare -A secs mem
for n in $fields; do
  for kind in "${kinds[@]}"; do
    dir=$out/crate-$kind
    make_crate "$dir" "$kind"
    case $kind in
      expanded) source_of "$n" derive | "$expand" --no-format - >"$dir/src/main.rs" ;;
      engine) source_of "$n" derive >"$out/engine-input.rs" ;;
      *) source_of "$n" "$kind" >"$dir/src/main.rs" ;;
    esac
    if [ "$kind" = engine ]; then
      /usr/bin/time -f "%e %M" -o "$out/time.txt" taskset -c "$cpus" \
        "$expand" --no-format "$out/engine-input.rs" >/dev/null
      read -r s m < <(awk '{ printf "%.2f %.0f\n", $1, $2 / 1024 }' "$out/time.txt")
    else
      # The first build compiles the dependencies and is not measured.
      if [ ! -e "$dir/.built" ]; then build_once "$dir" >/dev/null; touch "$dir/.built"; fi
      read -r s m < <(build_once "$dir")
    fi
    secs[$kind,$n]=$s
    mem[$kind,$n]=$m
    echo "  N=$n $kind: $s s, $m MB"
  done
done

{
  echo "derive(ULE) on one struct of N fields: seconds (peak MB); x = growth from the previous N (10 is linear):"
  printf '  %-9s' "N"
  for kind in "${kinds[@]}"; do printf ' %22s' "$kind"; done
  echo
  prev=""
  for n in $fields; do
    printf '  %-9s' "$n"
    for kind in "${kinds[@]}"; do
      growth=""
      if [ -n "$prev" ]; then
        growth=$(awk -v a="${secs[$kind,$n]}" -v b="${secs[$kind,$prev]}" \
          'BEGIN { if (b > 0) printf "x%.1f", a / b }')
      fi
      printf ' %22s' "${secs[$kind,$n]} (${mem[$kind,$n]}) $growth"
    done
    echo
    prev=$n
  done
  echo "  (engine: tarnvec-expand of the CMake build in build/, lexing and printing included)"
} | tee "$out/summary.txt"
