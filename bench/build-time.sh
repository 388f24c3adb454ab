#!/usr/bin/env bash
# Clean debug build of a small user crate on tarnvec_derive against the same
# crate on SynULE (../shared/anchors/synule: syn 1 + quote, written for the
# same macros before our output grew its fully qualified names and layout
# checks), in interleaved rounds: each round builds both from scratch, one
# after the other, and its ratios are ours / SynULE's wall time and CPU time
# (user + sys of cargo and everything it ran). Prints the median ratio of
# the rounds and their range beside the targets, on 2 cores and on all.
#
# Usage: bench/build-time.sh [OUT_DIR]   (default: build-bench/)
# Environment: TARNVEC_BENCH_ROUNDS (default 5), TARNVEC_BENCH_ITEMS
# (structs in the user crate, default 20), TARNVEC_BENCH_2CPUS (the two
# cores of the 2-core case, default 13,14), TARNVEC_BENCH_CORES (the core
# counts, default "2 ALL"), TARNVEC_ANCHORS (default: shared/anchors
# beside the checkout, see bench/anchors.sh),
# TARNVEC_BENCH_PATH_INCREMENTAL=1 (see below).
#
# The macro crates and the runtime are path dependencies here, and cargo
# compiles path dependencies incrementally, which a user who gets them from
# a registry never pays: about 0.1 s more for build.rs and 0.05 s for the
# proc-macro crate, on the critical path. So both user crates build them as
# a registry would, without incremental state (syn, quote and proc-macro2
# come from the packaged registry already). TARNVEC_BENCH_PATH_INCREMENTAL=1
# keeps cargo's path-dependency default instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export PATH="$HOME/.cargo/bin:$PATH"
out=${1:-$root/build-bench}/build-time
rounds=${TARNVEC_BENCH_ROUNDS:-5}
items=${TARNVEC_BENCH_ITEMS:-20}
two_cpus=${TARNVEC_BENCH_2CPUS:-13,14}
# shellcheck source=bench/anchors.sh
. "$root/bench/anchors.sh"
find_anchors build-time gen.py
if [ -z "$anchors" ]; then
  echo "build-time: nothing to compare with; stopped" >&2
  exit 2
fi
mkdir -p "$out"
summary=$out/summary.txt

for engine in tarnvec syn; do
  TARNVEC_ROOT=$root python3 "$anchors/gen.py" "$out/user-$engine" ule "$engine" "$items"
  if [ "${TARNVEC_BENCH_PATH_INCREMENTAL:-0}" != 1 ]; then
    macros=tarnvec_derive
    if [ "$engine" = syn ]; then macros=synule; fi
    for package in tarnvec "$macros"; do
      printf '\n[profile.dev.package.%s]\nincremental = false\n' "$package" \
        >>"$out/user-$engine/Cargo.toml"
    done
  fi
  scripts/cargo-offline.sh generate-lockfile --quiet \
    --manifest-path "$out/user-$engine/Cargo.toml"
done

# One clean build; prints "wall cpu" in seconds.
clean_build() {  # engine cores pin
  local engine=$1 cores=$2 pin=$3 target=$out/target-$1-$2
  rm -rf "$target"
  local -a run=()
  if [ -n "$pin" ]; then run=(taskset -c "$pin"); fi
  /usr/bin/time -f "%e %U %S" -o "$out/time.txt" "${run[@]}" \
    scripts/cargo-offline.sh build --quiet -j"$cores" \
    --manifest-path "$out/user-$engine/Cargo.toml" --target-dir "$target"
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$out/time.txt"
}

median() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
range() {
  sort -g | awk 'NR == 1 { low = $1 } { high = $1 } END { printf "%.2f..%.2f", low, high }'
}
line() {  # label target values...
  local label=$1 target=$2
  shift 2
  local med
  med=$(printf '%s\n' "$@" | median)
  printf '  %-44s %6.2f  (rounds %s)  target <= %s  %s\n' "$label" "$med" \
    "$(printf '%s\n' "$@" | range)" "$target" \
    "$(awk -v m="$med" -v t="$target" 'BEGIN { print (m <= t) ? "met" : "MISSED" }')"
}

all=$(nproc)
{
  echo "Clean debug build of a user crate with $items derive(ULE) structs, ours / SynULE (median of $rounds interleaved rounds):"
} >"$summary"
for cores in ${TARNVEC_BENCH_CORES:-2 $all}; do
  pin=""
  if [ "$cores" = 2 ]; then pin=$two_cpus; fi
  declare -a wall=() cpu=() ours=() theirs=()
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  # A first build of each outside the measurement warms the file cache.
  clean_build tarnvec "$cores" "$pin" >/dev/null
  clean_build syn "$cores" "$pin" >/dev/null
  for ((round = 1; round <= rounds; round++)); do
    read -r ours_wall ours_cpu < <(clean_build tarnvec "$cores" "$pin")
    read -r syn_wall syn_cpu < <(clean_build syn "$cores" "$pin")
    echo "  $cores cores, round $round: ours ${ours_wall} s wall ${ours_cpu} s CPU," \
      "SynULE ${syn_wall} s wall ${syn_cpu} s CPU"
    wall+=("$(awk -v a="$ours_wall" -v b="$syn_wall" 'BEGIN { print a / b }')")
    cpu+=("$(awk -v a="$ours_cpu" -v b="$syn_cpu" 'BEGIN { print a / b }')")
    ours+=("$ours_wall")
    theirs+=("$syn_wall")
  done
  load_after=$(cut -d' ' -f1 /proc/loadavg)
  {
    where="-j$cores"
    if [ -n "$pin" ]; then where+=", taskset -c $pin"; fi
    echo " $cores cores ($where; load average $load_before before, $load_after after;" \
      "medians ours $(printf '%s\n' "${ours[@]}" | median) s, SynULE $(printf '%s\n' "${theirs[@]}" | median) s wall):"
    line "wall time" 0.5 "${wall[@]}"
    line "CPU time" 0.7 "${cpu[@]}"
  } >>"$summary"
  unset wall cpu ours theirs
done
cat "$summary"
