#!/usr/bin/env bash
# Vectors of make_varule companions against rkyv 0.7, a zero-copy peer,
# release build: for strings and the records {u32, str}, {u32, u16, str,
# [u8]} (a multi-field tail) and {u32, TarnVec<u16>}, the ratio of each
# read (open and validate, iterate touching every field, get at random
# indices) to rkyv's over the same values, in paired batches
# (bench/records/benches/records.rs), beside its target, and the ratio of
# the byte sizes. rkyv is a dependency of bench/records only.
#
# Usage: bench/records.sh [OUT_DIR]   (default: build-bench/)
# Environment: TARNVEC_BENCH_CPUS (the core to pin to with taskset,
# default 13), TARNVEC_BENCH_ROUNDS (paired rounds per read, default 51),
# TARNVEC_BENCH_RECORDS (values per case, default 100000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export PATH="$HOME/.cargo/bin:$PATH"
out=${1:-$root/build-bench}
cpus=${TARNVEC_BENCH_CPUS:-13}
mkdir -p "$out"

# rkyv with its validation, from Debian's packaged registry; only this
# benchmark needs it, so the test set-up does not install it.
packages=(librust-rkyv-dev librust-bytecheck-dev)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  echo "records: installing ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
fi

bench=(scripts/cargo-offline.sh bench --quiet --bench records
  --manifest-path bench/records/Cargo.toml --target-dir "$out/target-records")
"${bench[@]}" --no-run
taskset -c "$cpus" "${bench[@]}" -- "${TARNVEC_BENCH_ROUNDS:-51}" |
  tee "$out/records.txt"
