#!/usr/bin/env bash
# Installs every Debian 12 package the build and the tests need. Run as root.
# jackd2 gives the tests a private JACK server (dummy driver); ardour and
# qtractor are there for their plug-in scanners, which the tests run against
# Plektora.so. Qt 6 Widgets builds the editor; Xvfb, xdotool, ImageMagick and
# x11-utils let the tests run it in a real X server, click, type and take
# pictures, and xclip reads what it put on the clipboard; DejaVu is the
# chart's font. FluidSynth, libsndfile and a General MIDI SoundFont make
# `plektora render --audio`. clang 14 with its runtime libraries (libFuzzer,
# the sanitizers) and llvm's symbolizer build and run the fuzz targets of the
# file readers (scripts/fuzz.sh).
set -euo pipefail
packages=(
  build-essential cmake ninja-build git
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev
  libsqlite3-dev
  python3 python3-mido
  pkg-config libjack-jackd2-dev jackd2
  libfluidsynth-dev libsndfile1-dev timgm6mb-soundfont
  ardour qtractor
  qt6-base-dev libx11-dev libxcb1-dev fonts-dejavu-core
  xvfb xdotool xclip imagemagick x11-utils
  clang-14 libclang-rt-14-dev llvm-14
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
