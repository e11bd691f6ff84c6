#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job on the embedded defaults.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
bin=build/default/cli/plektora
echo "== plektora chord --root 56002 --type 22104"
"$bin" chord --root 56002 --type 22104
echo "== plektora knobs --code CBkp"
"$bin" knobs --code CBkp
