# shellcheck shell=bash
# Sourced by the scripts that install Debian packages.

# missing_packages PACKAGE...: sets the array `missing` to those of the
# packages that dpkg does not have installed.
missing_packages() {
  missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
        grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
}

# apt_install PACKAGE...: installs the packages with apt, through sudo when
# not root.
apt_install() {
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update -q
  # Recommends stay on: Debian's crate packages bring the crates behind
  # their default features that way (proptest's, quote's), which cargo needs.
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "$@"
}
