#!/usr/bin/env bash
# The whole process as a user runs it, side by side with MMA (Musical MIDI
# Accompaniment, a Debian-packaged accompaniment generator written in
# Python): the same chart of N measures (default 2,000) of 4/4, two chords a
# measure cycling C Am7 Dm7 G7 F/C E7, strummed in eighths — down on the
# beat, up between — by `plektora render` (the factory pattern "Strum
# Basics" 4, Eighths 4/4) and by MMA with a plectrum groove of the same
# strokes. Each program runs R times (default 5); the best wall time and
# the largest peak RSS (/usr/bin/time -v) of each are compared. The
# start-up of plektora (a one-measure chart: library open, Knob table) is
# measured the same way.
#
# Usage: bench/mma_compare.sh [plektora] [measures] [runs]
# Installs mma with apt-get when it is missing and this runs as root.
set -euo pipefail
cd "$(dirname "$0")/.."

PLEKTORA=${1:-build/release/cli/plektora}
MEASURES=${2:-2000}
RUNS=${3:-5}
DATA=$(dirname "$(dirname "$PLEKTORA")")/data

if ! command -v mma >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mma >/dev/null
    else
        echo "mma is not installed (apt-get install mma); nothing to compare." >&2
        exit 1
    fi
fi
if [ ! -x "$PLEKTORA" ]; then
    echo "plektora not found at $PLEKTORA; build it first (bash scripts/run.sh)." >&2
    exit 1
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME="$WORK/user" # the user's own rhythm library is made there, not in $HOME

chords=(C Am7 Dm7 G7 F/C E7)
{
    echo "title: Benchmark"
    echo "tempo: 120"
    echo "style: Strum Basics"
    echo "pattern: 4"
    for ((i = 0, n = 0; i < MEASURES; ++i, n += 2)); do
        echo "| ${chords[n % 6]} ${chords[(n + 1) % 6]} |"
    done
} >"$WORK/song.txt"
printf 'style: Strum Basics\npattern: 4\n| C |\n' >"$WORK/one.txt"
{
    echo "Tempo 120"
    echo "Time 4"
    echo "Begin Plectrum"
    echo "  Voice SteelGuitar"
    echo "  Sequence {1 5 100; 1.5 -5 80; 2 5 100; 2.5 -5 80; 3 5 100; 3.5 -5 80; 4 5 100; 4.5 -5 80}"
    echo "End"
    for ((i = 0, n = 0; i < MEASURES; ++i, n += 2)); do
        echo "$((i + 1)) ${chords[n % 6]} / ${chords[(n + 1) % 6]} /"
    done
} >"$WORK/song.mma"

# best wall seconds and largest peak RSS (KiB) of RUNS runs of a command
measure() {
    local best="" rss=0
    for ((r = 0; r < RUNS; ++r)); do
        /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" >/dev/null 2>"$WORK/err" || { cat "$WORK/err" >&2; exit 1; }
        read -r wall kib <"$WORK/time"
        if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$wall; fi
        if ((kib > rss)); then rss=$kib; fi
    done
    echo "$best $rss"
}

# /usr/bin/time reports hundredths of a second: the wall time is taken
# again with a finer clock (start to exit of the process, best of RUNS).
fine() {
    /usr/bin/python3 - "$RUNS" "$@" <<'PY'
import subprocess, sys, time
runs, command = int(sys.argv[1]), sys.argv[2:]
best = None
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    took = time.perf_counter() - start
    best = took if best is None else min(best, took)
print(f"{best:.5f}")
PY
}

# The user's own bank file is made on the first run; a user has it already.
"$PLEKTORA" render "$WORK/one.txt" -o "$WORK/one.mid" --data-dir "$DATA" >/dev/null

read -r _ mma_rss < <(measure mma -m $((MEASURES + 10)) -f "$WORK/mma.mid" "$WORK/song.mma")
mma_wall=$(fine mma -m $((MEASURES + 10)) -f "$WORK/mma.mid" "$WORK/song.mma")
read -r _ ours_rss < <(measure "$PLEKTORA" render "$WORK/song.txt" -o "$WORK/ours.mid" --data-dir "$DATA")
ours_wall=$(fine "$PLEKTORA" render "$WORK/song.txt" -o "$WORK/ours.mid" --data-dir "$DATA")
start_wall=$(fine "$PLEKTORA" render "$WORK/one.txt" -o "$WORK/one.mid" --data-dir "$DATA")
read -r _ start_rss < <(measure "$PLEKTORA" render "$WORK/one.txt" -o "$WORK/one.mid" --data-dir "$DATA")

notes() { /usr/bin/python3 -c "import mido,sys; print(sum(1 for t in mido.MidiFile(sys.argv[1]).tracks for m in t if m.type == 'note_on' and m.velocity > 0))" "$1" 2>/dev/null || echo "?"; }

printf '%d measures, best of %d runs, load average %s\n' "$MEASURES" "$RUNS" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'MMA:        %8.1f ms  %6d KiB peak RSS  %s notes\n' "$(awk -v s="$mma_wall" 'BEGIN { print s * 1000 }')" "$mma_rss" "$(notes "$WORK/mma.mid")"
printf 'plektora:   %8.1f ms  %6d KiB peak RSS  %s notes\n' "$(awk -v s="$ours_wall" 'BEGIN { print s * 1000 }')" "$ours_rss" "$(notes "$WORK/ours.mid")"
printf 'start-up:   %8.1f ms  %6d KiB peak RSS  (plektora, one measure)\n' "$(awk -v s="$start_wall" 'BEGIN { print s * 1000 }')" "$start_rss"
printf 'plektora is %.0fx faster and uses %.1fx less memory\n' \
    "$(awk -v a="$mma_wall" -v b="$ours_wall" 'BEGIN { print a / b }')" \
    "$(awk -v a="$mma_rss" -v b="$ours_rss" 'BEGIN { print a / b }')"
