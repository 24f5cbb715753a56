#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (Debug with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test with CTest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

"$root/scripts/check-sources.sh"

build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DSTAGORA_SANITIZE=ON -DSTAGORA_BUILD_TESTS=ON -DSTAGORA_BUILD_BENCH=OFF
cmake --build "$build" --parallel "$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
cd "$build"
# Tests that need a session bus or a display start their own (dbus-run-session, xvfb-run) through
# CTest; everything else runs headless with the offscreen platform.
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
