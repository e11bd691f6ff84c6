#!/usr/bin/env bash
# The main job: installs what is needed, builds what it needs and nothing
# more (the plektora tool, the factory rhythm library and the audio module;
# the tests and benchmarks build in scripts/test.sh), then renders every
# example chart to a MIDI file that plays on its own and to a WAV file to
# listen to, and says where they are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target plektora factory_library plektora-audio
bin=build/release/cli/plektora
out=build/release/examples
mkdir -p "$out"
for chart in examples/*.txt; do
  name=$(basename "$chart" .txt)
  "$bin" render "$chart" -o "$out/$name.mid" --audio "$out/$name.wav"
  echo "$chart -> $out/$name.mid, $out/$name.wav"
done
count=$(ls "$out"/*.mid | wc -l)
echo "Rendered $count songs into $(cd "$out" && pwd):"
echo "  listen to the .wav files; the .mid files play in any MIDI player or sequencer."
echo "The tool is $bin (plektora --help); install it with"
echo "  cmake --install build/release --prefix ~/.local"
