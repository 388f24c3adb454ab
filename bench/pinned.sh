# shellcheck shell=bash
# Sourced by the benchmark scripts that run one `cargo bench` on a pinned
# core (bench/maps.sh, bench/runtime.sh, bench/records.sh).
#
# run_pinned CRATE BENCH DEFAULT_ROUNDS [OUT_DIR]: builds the bench BENCH of
# bench/CRATE into OUT_DIR (default build-bench/), then runs it on the core
# TARNVEC_BENCH_CPUS (default 13) for TARNVEC_BENCH_ROUNDS rounds (default
# DEFAULT_ROUNDS) and keeps its output in OUT_DIR/NAME.txt, NAME being the
# calling script's.
run_pinned() {
  local crate=$1 name=$2 rounds=$3
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  cd "$root" || return
  export PATH="$HOME/.cargo/bin:$PATH"
  local out=${4:-$root/build-bench}
  mkdir -p "$out"
  local bench=(scripts/cargo-offline.sh bench --quiet --bench "$name"
    --manifest-path "bench/$crate/Cargo.toml" --target-dir "$out/target-$crate")
  "${bench[@]}" --no-run
  taskset -c "${TARNVEC_BENCH_CPUS:-13}" "${bench[@]}" -- "${TARNVEC_BENCH_ROUNDS:-$rounds}" |
    tee "$out/$(basename "$0" .sh).txt"
}
