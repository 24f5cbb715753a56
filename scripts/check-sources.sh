#!/usr/bin/env bash
# Source checks that the compiler does not make. Exits non-zero with the offending lines.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
status=0

# GCC 12 frees a lambda built inside a co_await expression while a copy of it is still in use.
# Name the task first: auto task = runInWorker([..] { .. }); co_await std::move(task);
hits=$(grep -rnE --include='*.cpp' --include='*.h' 'co_await[^;]*\[[^]]*\][[:space:]]*(\([^)]*\))?[[:space:]]*(mutable[[:space:]]*)?(->[^{;]*)?\{' \
  common engine library sync l10n link cloud web_import ui host tests 2>/dev/null | grep -v 'common/async.h' || true)
if [ -n "$hits" ]; then
  echo "A lambda is built inside a co_await expression (GCC 12 miscompiles it); name the task first:"
  echo "$hits"
  status=1
fi
exit $status
