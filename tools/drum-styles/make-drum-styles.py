#!/usr/bin/env python3
"""Writes the program's own drum styles (resources/data/Style/*.vld).

Each style is a table of drum keys with one row of steps per pattern measure: 'x' a normal hit, 'X' an
accented one, '.' a rest. The steps divide the measure evenly; every hit lasts one step. The file is the
style format: "VLDP", version 1, category, beats, measures, event count, then 9-byte events (measure,
beat, position in thousandths of the beat, key, duration in thousandths of a beat, velocity), little-endian.

    tools/drum-styles/make-drum-styles.py [OUTPUT_FOLDER]
"""
import os
import struct
import sys

BASS, SNARE, CLOSED_HAT, OPEN_HAT, RIDE, CRASH, SIDE_STICK, HI_BONGO, LOW_BONGO, MARACAS, CLAVES = (
    36, 38, 42, 46, 51, 49, 37, 60, 61, 70, 75)

# name: (category, beats, {key: [one row of steps per measure]})
STYLES = {
    "Rock Beat": (0, 4, {
        CLOSED_HAT: ["x.x.x.x.x.x.x.x."],
        SNARE: ["....X.......X..."],
        BASS: ["X.......x.x....."],
    }),
    "Pop Eighths": (1, 4, {
        CLOSED_HAT: ["xxxxxxxx"],
        SNARE: ["..X...X."],
        BASS: ["X...X.x."],
    }),
    "Easy Swing": (16, 4, {
        RIDE: ["X..x.xX..x.x", "X..x.xX..x.x"],
        CLOSED_HAT: ["...x.....x..", "...x.....x.."],
        BASS: ["x...........", "x.....x....."],
    }),
    "Bossa": (9, 4, {
        SIDE_STICK: ["x..x..x...x..x..", "..x..x...x..x..."],
        CLOSED_HAT: ["x.x.x.x.x.x.x.x.", "x.x.x.x.x.x.x.x."],
        BASS: ["X..x....X..x....", "X..x....X..x...."],
    }),
    "Waltz": (23, 3, {
        BASS: ["X....."],
        CLOSED_HAT: ["..x.x."],
        OPEN_HAT: [".....x"],
    }),
    "Salsa Clave": (21, 4, {
        CLAVES: ["x..x..x.....", "..x.x......."],
        HI_BONGO: ["x.xx.xx.xx.x", "x.xx.xx.xx.x"],
        LOW_BONGO: [".x..x..x..x.", ".x..x..x..x."],
        MARACAS: ["xxxxxxxxxxxx", "xxxxxxxxxxxx"],
    }),
}


def events_of(beats, table):
    events = []
    for key, rows in table.items():
        for measure, row in enumerate(rows):
            steps = len(row)
            for step, mark in enumerate(row):
                if mark == ".":
                    continue
                # The step's place in thousandths of a beat from the measure start.
                start = step * beats * 1000 // steps
                length = beats * 1000 // steps
                velocity = 112 if mark == "X" else 84
                events.append((measure, start // 1000, start % 1000, key, length, velocity))
    # Files keep events in time order.
    return sorted(events, key=lambda e: (e[0], e[1], e[2], e[3]))


def style_bytes(category, beats, table):
    measures = max(len(rows) for rows in table.values())
    events = events_of(beats, table)
    out = b"VLDP" + struct.pack("<HBHHI", 1, category, beats, measures, len(events))
    for e in events:
        out += struct.pack("<HBHBHB", *e)
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "..", "resources", "data", "Style")
    os.makedirs(folder, exist_ok=True)
    for name, (category, beats, table) in STYLES.items():
        with open(os.path.join(folder, name + ".vld"), "wb") as f:
            f.write(style_bytes(category, beats, table))


if __name__ == "__main__":
    main()
