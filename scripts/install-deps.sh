#!/usr/bin/env bash
# Installs the Debian packages the server, its tests and benchmarks need.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  g++ cmake make ccache pkg-config
  libboost-dev nlohmann-json3-dev libsqlite3-dev libcrypt-dev uuid-dev libfmt-dev
  libgtest-dev libgmock-dev
  sqlite3 wrk curl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
