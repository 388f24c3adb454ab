#!/usr/bin/env bash
# Runs cargo against Debian's packaged crates when there is no crates.io
# (this project's build machines). Users elsewhere run plain cargo.
set -euo pipefail
registry=/usr/share/cargo/registry
if [ -d "$registry" ] && [ -z "${TARNVEC_USE_CRATES_IO:-}" ]; then
  exec cargo "$1" --offline \
    --config "source.debian.directory=\"$registry\"" \
    --config 'source.crates-io.replace-with="debian"' "${@:2}"
fi
exec cargo "$@"
