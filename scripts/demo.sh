#!/usr/bin/env bash
# The project on its examples: sets up the machine, builds tarnvec-expand,
# shows what a macro turns the item of examples/demo.rs into, runs the
# example crate examples/demo (the macros and the runtime together), then
# examples/table, which bakes a table of records into a file and opens it
# without copying (in a release build, for its timings; TARNVEC_TABLE_RECORDS
# sets its size). Set-up and build output goes to build/logs/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export PATH="$HOME/.cargo/bin:$PATH"
export CARGO_TARGET_DIR="${CARGO_TARGET_DIR:-$root/target}"
jobs=${TARNVEC_JOBS:-$(nproc 2>/dev/null || echo 2)}
log_dir=$root/build/logs

# shellcheck source=scripts/stage.sh
. "$root/scripts/stage.sh"

build_tool() {
  cmake -S "$root" -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug &&
    cmake --build build -j "$jobs" --target tarnvec-expand
}

stage "setup" scripts/setup.sh
stage "build tarnvec-expand" build_tool
stage "build examples/demo" scripts/cargo-offline.sh build -j "$jobs" -p tarnvec-demo
stage "build examples/table (release)" scripts/cargo-offline.sh build --release -j "$jobs" -p tarnvec-table

echo
echo "==== examples/demo.rs ===="
cat examples/demo.rs
echo
echo "==== examples/demo.rs after expansion (build/tarnvec-expand examples/demo.rs) ===="
status=0
build/tarnvec-expand examples/demo.rs || status=$?
if [ "$status" != 0 ]; then
  echo "(tarnvec-expand exited with status $status: the expansion reported errors above)"
fi

echo
echo "==== running examples/demo ===="
"$CARGO_TARGET_DIR/debug/tarnvec-demo"

echo
echo "==== running examples/table: a table baked into build/table.bin and opened in place ===="
"$CARGO_TARGET_DIR/release/tarnvec-table" build/table.bin
