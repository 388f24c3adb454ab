#!/usr/bin/env bash
# The default containers at scale and against the fixed index formats,
# release build (bench/records/benches/scale.rs and formats.rs):
#   scale    vectors of strings and of {u32, str} records against rkyv 0.7,
#            maps u32 -> str and u32 -> record against bincode of a BTreeMap
#            (open) and BTreeMap::get, at 10^3 to 10^7 entries: build time,
#            peak memory while building, bytes, open, iterate, get, per
#            entry, with the paired ratio to the baseline beside its target
#   formats  VarTarnVec<T> (IndexAuto) against VarTarnVec<T, Index16> and
#            <T, Index32> on the same values, small and large
#
# Usage: bench/containers.sh [OUT_DIR]   (default: build-bench/)
# Environment: TARNVEC_BENCH_CPUS (the core to pin to, default 13),
# TARNVEC_SCALE_ENTRIES (sizes, default "1000 10000 100000 1000000
# 10000000"), TARNVEC_BENCH_ROUNDS (rounds per read; scale picks them by
# size unless set).
set -euo pipefail
# shellcheck source=scripts/packages.sh
. "$(dirname "$0")/../scripts/packages.sh"
# shellcheck source=bench/pinned.sh
. "$(dirname "$0")/pinned.sh"

missing_packages librust-rkyv-dev librust-bytecheck-dev librust-bincode-dev
if [ "${#missing[@]}" -gt 0 ]; then
  echo "containers: installing ${missing[*]}"
  apt_install "${missing[@]}"
fi

out=${1:-}
run_pinned records formats 31 "$out"
# run_pinned names its output after this script: keep the first part's.
dir=${out:-$(cd "$(dirname "$0")/.." && pwd)/build-bench}
mv "$dir/containers.txt" "$dir/containers-formats.txt"
TARNVEC_BENCH_ROUNDS=${TARNVEC_BENCH_ROUNDS:-0} run_pinned records scale 0 "$out"
cat "$dir/containers-formats.txt" >>"$dir/containers.txt"
