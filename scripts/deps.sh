#!/usr/bin/env bash
# Installs the Debian 12 packages QuorvelDesk needs to build, run and test.
# The one list of packages; both README commands and CI call this script.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config gettext ccache
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libjpeg62-turbo-dev libpng-dev libcurl4-openssl-dev libxml2-dev
  libsodium-dev libssl-dev
  clang libclang-rt-14-dev clang-format
  xvfb xauth fonts-dejavu-core tango-icon-theme
  libsecret-1-dev
  fpc-source  # Free Pascal's sources: the real-code import test reads fcl-base
  tidy        # the export tests check every published page with it
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
