#!/bin/sh
# Renders the benchmark's 500-measure chart (a chord every two beats, eighth
# strums) with MMA, a Debian-packaged accompaniment generator, and with our
# song engine (bench/SongRenderBench), and prints both times and their ratio.
#
# Usage: bench/mma_compare.sh [path of song_render_bench]
set -eu

BENCH=${1:-build/default/bench/song_render_bench}
if ! command -v mma >/dev/null 2>&1; then
    echo "mma is not installed (apt-get install mma); nothing to compare."
    exit 0
fi
if [ ! -x "$BENCH" ]; then
    echo "song_render_bench not found at $BENCH; build it first." >&2
    exit 1
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The same chart: 500 measures of 4/4, two chords per measure cycling
# C Am7 Dm7 G7 F/C E7, strummed in eighths by a guitar groove of our own.
{
    echo "Tempo 120"
    echo "Time 4"
    echo "Begin Chord-Strum"
    echo "  Voice NylonGuitar"
    echo "  Sequence {1 8 90; 1.5 8 80; 2 8 90; 2.5 8 80; 3 8 90; 3.5 8 80; 4 8 90; 4.5 8 80}"
    echo "  Strum 5"
    echo "End"
    i=0
    chords="C Am7 Dm7 G7 F/C E7"
    set -- $chords
    n=0
    while [ $i -lt 500 ]; do
        a=$(echo $chords | cut -d' ' -f$(( n % 6 + 1 )))
        b=$(echo $chords | cut -d' ' -f$(( (n + 1) % 6 + 1 )))
        echo "$(( i + 1 )) $a / $b /"
        n=$(( n + 2 ))
        i=$(( i + 1 ))
    done
} > "$WORK/song.mma"

start=$(date +%s.%N)
mma -f "$WORK/song.mid" "$WORK/song.mma" >/dev/null
end=$(date +%s.%N)
mma_ms=$(echo "($end - $start) * 1000" | bc -l)

ours_ms=$("$BENCH" --benchmark_format=csv 2>/dev/null | awk -F, '/BM_RenderSongToMidi/ {print $3; exit}')

printf 'MMA:         %.1f ms\n' "$mma_ms"
printf 'song engine: %.1f ms\n' "$ours_ms"
printf 'ratio (MMA / song engine): %.2f\n' "$(echo "$mma_ms / $ours_ms" | bc -l)"
