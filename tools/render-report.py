#!/usr/bin/python3
"""Reads a rendered song as a guitarist listens to it and reports figures.

    render-report.py SONG.mid SONG-INFO.json [PLEKTORA [ARGS...]]

SONG.mid is what `plektora render` wrote; SONG-INFO.json what
`plektora song info --json` says of the same chart (chord ticks at 240 per
quarter, root, slash bass and tone pitch classes, meters). The MIDI file is
read with mido, independently of the program that wrote it. With the path
of the `plektora` program, the strokes of the chart's pattern track are laid
out from `plektora pattern show --json` of each pattern entry, which tells
the bass strokes apart (ARGS, such as --data-dir, follow each call).

Prints one JSON object:
  notes              note-ons in the file
  below_d3           share of notes under D3 (MIDI 50): is there a bass?
  clashes            notes that are no tone of the new chord and still sound
                     100 ms after a chord change (the old grip ringing on)
  clash_share        clashes / notes
  bars, bass_on_root bars with an onset on beat 1, and those whose lowest
                     note there is the chord's root (its slash bass if any)
  bass_on_root_share
  bass1_bars, bass1_on_root   with PLEKTORA: bars whose beat 1 is a Bass I
                     stroke, and those where it sounds the root (slash bass)
  bass2_bars, bass2_on_fifth  bars whose beat 1 is Bass II, and those where it
                     sounds the fifth (the root when the bass is the fifth)
  bass1_strokes, bass1_root, bass2_strokes, bass2_fifth   the same for every
                     Bass I and Bass II stroke of the song, on any beat
  key_faults         a note-on on a key that already sounds, or a note-off
                     for a key that does not: one string cutting another
  hanging            keys still on at the end of the file
"""
import bisect
import json
import subprocess
import sys

import mido

SONG_TICKS_PER_QUARTER = 240
CLASH_DELAY_S = 0.100
BEAT_ONE_WINDOW_S = 0.030
D3 = 50


def tempo_map(midi):
    """(tick, seconds, tempo) at every tempo change, for tick -> seconds."""
    changes = []
    for track in midi.tracks:
        tick = 0
        for msg in track:
            tick += msg.time
            if msg.type == "set_tempo":
                changes.append((tick, msg.tempo))
    changes.sort()
    points = [(0, 0.0, 500000)]
    for tick, tempo in changes:
        last_tick, last_s, last_tempo = points[-1]
        s = last_s + mido.tick2second(tick - last_tick, midi.ticks_per_beat, last_tempo)
        if tick == last_tick:
            points[-1] = (tick, last_s, tempo)
        else:
            points.append((tick, s, tempo))
    return points


def seconds(points, ppq, tick):
    i = bisect.bisect_right([p[0] for p in points], tick) - 1
    base_tick, base_s, tempo = points[max(i, 0)]
    return base_s + mido.tick2second(tick - base_tick, ppq, tempo)


def read_notes(midi, points):
    """Notes as (start s, end s, pitch, channel), and the key faults."""
    events = []
    for track in midi.tracks:
        tick = 0
        for order, msg in enumerate(track):
            tick += msg.time
            if msg.type in ("note_on", "note_off"):
                on = msg.type == "note_on" and msg.velocity > 0
                events.append((tick, order, on, msg.channel, msg.note))
    events.sort()
    sounding = {}
    notes = []
    faults = 0
    for tick, _, on, channel, note in events:
        key = (channel, note)
        t = seconds(points, midi.ticks_per_beat, tick)
        if on:
            if key in sounding:
                faults += 1
                notes.append((sounding.pop(key), t, note, channel))
            sounding[key] = t
        elif key in sounding:
            notes.append((sounding.pop(key), t, note, channel))
        else:
            faults += 1
    end = max((n[1] for n in notes), default=0.0)
    for (channel, note), start in sounding.items():
        notes.append((start, end, note, channel))
    return notes, faults, len(sounding)


def chord_classes(chord):
    classes = set(chord.get("tones", []))
    if chord.get("bass") is not None:
        classes.add(chord["bass"])
    return classes


def measure_starts(info):
    """Tick (240 per quarter) of every measure start."""
    meters = sorted(info["meters"], key=lambda m: m["measure"])
    starts = []
    tick = 0
    for measure in range(info["songLength"]):
        meter = [m for m in meters if m["measure"] <= measure][-1]
        starts.append(tick)
        tick += meter["beats"] * 4 * SONG_TICKS_PER_QUARTER // meter["beatValue"]
    return starts


def stroke_codes(info, program, extra):
    """{song tick: stroke code} of every stroke of the pattern track."""
    cache = {}
    strokes = {}
    for entry in info["patterns"]:
        pid = entry["id"]
        if pid not in cache:
            shown = subprocess.run([program, "pattern", "show", str(pid), "--json"] + extra,
                                   capture_output=True, text=True)
            cache[pid] = json.loads(shown.stdout) if shown.returncode == 0 else None
        pattern = cache[pid]
        if not pattern or pattern["length"] <= 0:
            continue
        scale = SONG_TICKS_PER_QUARTER / pattern["division"]
        for r in range(entry["length"] // pattern["length"] + 1):
            for s in pattern["strokes"]:
                at = r * pattern["length"] + int(s["time"] * scale)
                if at < entry["length"]:
                    strokes.setdefault(entry["tick"] + at, s["code"])
    return strokes


def fifth_class(chord):
    """Bass II's pitch class: the fifth, or the root when the bass is the fifth."""
    root = chord["root"]
    tones = set(chord.get("tones", []))
    fifth = next((pc for pc in ((root + 7) % 12, (root + 6) % 12, (root + 8) % 12) if pc in tones), (root + 7) % 12)
    bass = chord["bass"] if chord.get("bass") is not None else root
    return root if bass == fifth else fifth


def report(mid_path, info_path, program=None, extra=()):
    midi = mido.MidiFile(mid_path)
    with open(info_path) as f:
        info = json.load(f)
    ppq = midi.ticks_per_beat
    points = tempo_map(midi)
    notes, faults, hanging = read_notes(midi, points)

    def song_seconds(song_tick):
        return seconds(points, ppq, song_tick * ppq // SONG_TICKS_PER_QUARTER)

    chords = [c for c in info["chords"]]
    chord_times = [song_seconds(c["tick"]) for c in chords]

    def chord_at(t):
        i = bisect.bisect_right(chord_times, t + 1e-9) - 1
        return chords[i] if i >= 0 else None

    clashes = 0
    for i, chord in enumerate(chords):
        if i == 0 or chord.get("root") is None:
            continue
        probe = chord_times[i] + CLASH_DELAY_S
        if i + 1 < len(chords) and chord_times[i + 1] <= probe:
            continue  # the next change comes first
        classes = chord_classes(chord)
        clashes += sum(1 for start, end, pitch, _ in notes
                       if start <= probe < end and pitch % 12 not in classes)

    codes = stroke_codes(info, program, list(extra)) if program else {}
    bass1 = [0, 0]
    bass2 = [0, 0]
    bars = 0
    on_root = 0
    for start_tick in measure_starts(info):
        t = song_seconds(start_tick)
        chord = chord_at(t)
        if chord is None or chord.get("root") is None:
            continue
        onsets = [pitch for start, _, pitch, _ in notes if t - 1e-6 <= start <= t + BEAT_ONE_WINDOW_S]
        if not onsets:
            continue
        bars += 1
        wanted = chord["bass"] if chord.get("bass") is not None else chord["root"]
        on_root += 1 if min(onsets) % 12 == wanted else 0
        code = codes.get(start_tick)
        if code == 9:
            bass1[0] += 1
            bass1[1] += 1 if min(onsets) % 12 == wanted else 0
        elif code == 8:
            bass2[0] += 1
            bass2[1] += 1 if min(onsets) % 12 == fifth_class(chord) else 0

    every = {8: [0, 0], 9: [0, 0]}
    for tick, code in codes.items():
        if code not in every:
            continue
        t = song_seconds(tick)
        chord = chord_at(t)
        onsets = [pitch for start, _, pitch, _ in notes if t - 1e-6 <= start <= t + BEAT_ONE_WINDOW_S]
        if chord is None or chord.get("root") is None or not onsets:
            continue
        wanted = (chord["bass"] if chord.get("bass") is not None else chord["root"]) if code == 9 else fifth_class(chord)
        every[code][0] += 1
        every[code][1] += 1 if min(onsets) % 12 == wanted else 0

    total = len(notes)
    return {
        "notes": total,
        "below_d3": round(sum(1 for n in notes if n[2] < D3) / total, 4) if total else 0.0,
        "clashes": clashes,
        "clash_share": round(clashes / total, 4) if total else 0.0,
        "bars": bars,
        "bass_on_root": on_root,
        "bass_on_root_share": round(on_root / bars, 4) if bars else 0.0,
        "bass1_bars": bass1[0],
        "bass1_on_root": bass1[1],
        "bass2_bars": bass2[0],
        "bass2_on_fifth": bass2[1],
        "bass1_strokes": every[9][0],
        "bass1_root": every[9][1],
        "bass2_strokes": every[8][0],
        "bass2_fifth": every[8][1],
        "key_faults": faults,
        "hanging": hanging,
    }


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.stderr.write("usage: render-report.py SONG.mid SONG-INFO.json [PLEKTORA [ARGS...]]\n")
        sys.exit(2)
    program = sys.argv[3] if len(sys.argv) > 3 else None
    print(json.dumps(report(sys.argv[1], sys.argv[2], program, sys.argv[4:])))
