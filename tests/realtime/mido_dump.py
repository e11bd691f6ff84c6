"""Prints every message of a MIDI file as read by mido, an independent
reader, as one JSON list: [{"track": t, "tick": absolute tick, "bytes": [...]}].
Tracks are counted from 0. Meta messages print as FF type length data."""

import json
import sys

import mido


def main(path):
    out = []
    for track_index, track in enumerate(mido.MidiFile(path).tracks):
        tick = 0
        for message in track:
            tick += message.time
            out.append({"track": track_index, "tick": tick, "bytes": list(message.bytes())})
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
