#!/usr/bin/env bash
# Prepares a fresh Debian 12 machine (root, apt reachable, Rust installed by
# rustup) for building and testing. Safe to run again: it installs only what
# is missing.
set -euo pipefail
# shellcheck source=scripts/packages.sh
. "$(dirname "$0")/packages.sh"

log() { printf 'setup: %s\n' "$*"; }

system_packages=(
  cmake ninja-build g++ clang libgtest-dev libgmock-dev libbenchmark-dev
  libclang-rt-14-dev hyperfine
  libc++-dev libc++abi-dev g++-mingw-w64-x86-64-posix
)
# The crates that the workspace and the benchmarks use, from Debian's
# packaged registry (/usr/share/cargo/registry) for offline builds.
crate_packages=(
  librust-serde-dev librust-serde-derive-dev librust-serde-json-dev
  librust-bincode-dev librust-serde-test-dev librust-proptest-dev
  librust-syn-dev librust-quote-dev librust-proc-macro2-dev
  librust-proptest+default-dev librust-quote+proc-macro-dev
  librust-rmp-serde-dev
  librust-criterion-dev
  librust-cc-dev
)

missing_packages "${system_packages[@]}" "${crate_packages[@]}"
if [ "${#missing[@]}" -gt 0 ]; then
  log "installing ${missing[*]}"
  apt_install "${missing[@]}"
else
  log "system packages present"
fi

if ! command -v cargo >/dev/null 2>&1 && [ -x "$HOME/.cargo/bin/cargo" ]; then
  export PATH="$HOME/.cargo/bin:$PATH"
fi
if ! command -v cargo >/dev/null 2>&1; then
  echo "setup: cargo not found; install Rust with rustup first" >&2
  exit 1
fi

if command -v rustup >/dev/null 2>&1; then
  installed=$(rustup component list --installed 2>/dev/null || true)
  for component in rustfmt clippy; do
    if ! grep -q "^$component" <<<"$installed"; then
      log "adding the $component component"
      rustup component add "$component" ||
        log "warning: could not add $component (offline?); continuing without it"
    fi
  done
fi
log "done"
