#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job on the embedded
# defaults: every example chart rendered to a Standard MIDI File.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
bin=build/default/cli/plektora
out=build/default/examples
mkdir -p "$out"
for chart in examples/*.txt; do
  name=$(basename "$chart" .txt)
  "$bin" render "$chart" -o "$out/$name.mid"
  echo "$chart -> $out/$name.mid"
done
echo "Rendered $(ls "$out"/*.mid | wc -l) songs into $(cd "$out" && pwd)"
