#!/usr/bin/env bash
# The encoders of this tree's runtime against those of an earlier revision,
# release build, pinned to one core: both are compiled into one binary
# (bench/encoding) and timed in alternating batches, and each line is the
# median ratio this / earlier of the paired rounds. Both use this tree's
# macros, so only the runtime differs.
#
# REV `unvalidated` is this tree's runtime with the validation of encoder
# output taken out (`check_encoded`, through which every check of what an
# encoder wrote goes, accepts its bytes unchecked): the lines are then what
# validating in every profile costs over the same encode without it.
#
# Usage: bench/encoding.sh [REV] [OUT_DIR]   (default: main, build-bench/)
# Environment: TARNVEC_BENCH_CPUS (the core to pin to with taskset,
# default 13), TARNVEC_BENCH_ROUNDS (paired rounds per case, default 201).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export PATH="$HOME/.cargo/bin:$PATH"
rev=${1:-main}
out=${2:-$root/build-bench}
cpus=${TARNVEC_BENCH_CPUS:-13}
mkdir -p "$out"

# The earlier runtime, renamed so that both can be linked into one binary.
baseline=bench/encoding/baseline
rm -rf "$baseline"
mkdir -p "$baseline"
if [ "$rev" = unvalidated ]; then
  mkdir -p "$baseline/runtime"
  cp -r runtime/Cargo.toml runtime/src "$baseline/runtime/"
  checked=$baseline/runtime/src/ule/var.rs
  [ "$(grep -c '^    <T as VarULE>::validate_bytes(bytes)$' "$checked")" = 1 ] || {
    echo "encoding: no single validation line to take out in $checked" >&2
    exit 2
  }
  sed -i 's/^    <T as VarULE>::validate_bytes(bytes)$/    let _ = (T::validate_bytes, bytes);\n    Ok(())/' "$checked"
else
  git archive "$rev" runtime | tar -x -C "$baseline"
fi
# git archive keeps the commit's times, older than an earlier build of the
# baseline: without new times cargo would take that build for this one.
find "$baseline" -type f -exec touch {} +
sed -i 's/^name = "tarnvec"$/name = "tarnvec-baseline"/' "$baseline/runtime/Cargo.toml"
# Its optional macro dependency and its tests are not needed here.
sed -i '/^tarnvec_derive = /d; /^\[dev-dependencies\]/,$d; /^derive = /d' \
  "$baseline/runtime/Cargo.toml"

bench=(scripts/cargo-offline.sh run --quiet --release
  --manifest-path bench/encoding/Cargo.toml --target-dir "$out/target-encoding")
"${bench[@]}" -- 1 >/dev/null
if [ "$rev" = unvalidated ]; then
  echo "Baseline: this tree's runtime without validating encoder output" | tee "$out/encoding.txt"
else
  echo "Baseline: $rev ($(git rev-parse --short "$rev"))" | tee "$out/encoding.txt"
fi
taskset -c "$cpus" "${bench[@]}" -- "${TARNVEC_BENCH_ROUNDS:-201}" |
  tee -a "$out/encoding.txt"
