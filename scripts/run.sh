#!/usr/bin/env bash
# Builds and starts the server on port 3001 with ./dev.db. The first run writes a .env
# holding a random realtime display token; an existing .env is never touched.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target pos-server
if [ ! -f .env ]; then
  (umask 077; printf 'REALTIME_DISPLAY_TOKEN=%s\n' "$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')" > .env)
  echo "Created .env with a new REALTIME_DISPLAY_TOKEN"
fi
exec "./$BUILD/pos-server"
