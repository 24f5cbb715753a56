#!/usr/bin/env bash
# Installs what is missing, builds the release and starts the application.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTAGORA_BUILD_TESTS=OFF -DSTAGORA_BUILD_BENCH=ON
cmake --build "$build" --parallel "$(nproc)"

program="$build/host/Cantavo_Desk"
if [ -x "$program" ]; then
  exec "$program" "$@"
fi
echo "The application program is not built yet; the libraries and benchmarks are in $build."
exit 0
