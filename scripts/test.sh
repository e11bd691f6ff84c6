#!/usr/bin/env bash
# Installs what is needed, builds with the given preset (default: asan), runs
# the tests. Arguments after the preset go to ctest, e.g. a selection:
#   bash scripts/test.sh tsan -R '^Threaded'
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-asan}"
shift || true
bash scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"
ctest --preset "$preset" -j"$(nproc)" "$@"
