#!/usr/bin/env bash
# The project on a built-in example: sets up the machine, builds
# tarnvec-expand, shows what the macros turn examples/demo.rs into, then
# builds and runs the example crate examples/demo, which uses the macros and
# the runtime together.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export PATH="$HOME/.cargo/bin:$PATH"
export CARGO_TARGET_DIR="${CARGO_TARGET_DIR:-$root/target}"

scripts/setup.sh

echo
echo "==== building tarnvec-expand ===="
cmake -S "$root" -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build --target tarnvec-expand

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
echo "==== building and running examples/demo ===="
scripts/cargo-offline.sh run --quiet -p tarnvec-demo
