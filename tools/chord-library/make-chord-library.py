#!/usr/bin/env python3
"""Writes the program's chord library (resources/data/chords.dat, "glib" version 3) and the built-in
chord list (resources/data/chordlist300.bin, the packed form) from common guitar shapes over twelve
roots, each pitch under its usual spellings. Run from the source tree; the outputs are committed."""

import os
import struct
import sys

LETTERS = {'C': 1, 'D': 2, 'E': 3, 'F': 4, 'G': 5, 'A': 6, 'B': 7}
SHARP, FLAT, PRIMARY = 0x40, 0x80, 0x80
SPELLINGS = [('C', 0), ('C#', 1), ('Db', 1), ('D', 2), ('D#', 3), ('Eb', 3), ('E', 4), ('F', 5), ('F#', 6),
             ('Gb', 6), ('G', 7), ('G#', 8), ('Ab', 8), ('A', 9), ('A#', 10), ('Bb', 10), ('B', 11)]
X = None  # a muted string

# (tonality, extension, augmentation): offsets from the root's fret, lowest string first.
E_SHAPES = {
    ('maj', '', ''): [0, 2, 2, 1, 0, 0], ('min', '', ''): [0, 2, 2, 0, 0, 0],
    ('', '7', ''): [0, 2, 0, 1, 0, 0], ('min', '7', ''): [0, 2, 0, 0, 0, 0],
    ('maj', '7', ''): [0, 2, 1, 1, 0, 0], ('', '', 'sus'): [0, 2, 2, 2, 0, 0],
    ('', '6', ''): [0, 2, 2, 1, 2, 0],
}
A_SHAPES = {
    ('maj', '', ''): [X, 0, 2, 2, 2, 0], ('min', '', ''): [X, 0, 2, 2, 1, 0],
    ('', '7', ''): [X, 0, 2, 0, 2, 0], ('min', '7', ''): [X, 0, 2, 0, 1, 0],
    ('maj', '7', ''): [X, 0, 2, 1, 2, 0], ('', '', 'sus'): [X, 0, 2, 2, 3, 0],
    ('', '6', ''): [X, 0, 2, 2, 2, 2], ('dim', '', ''): [X, 0, 1, 2, 1, X],
    ('aug', '', ''): [X, 0, 3, 2, 2, 1], ('', '9', ''): [X, 0, -1, 0, 0, 0],
}
# Open shapes that no movable one gives: absolute frets.
OPEN = {
    (0, ('maj', '', '')): [X, 3, 2, 0, 1, 0], (0, ('', '7', '')): [X, 3, 2, 3, 1, 0],
    (0, ('maj', '7', '')): [X, 3, 2, 0, 0, 0], (2, ('maj', '', '')): [X, X, 0, 2, 3, 2],
    (2, ('min', '', '')): [X, X, 0, 2, 3, 1], (2, ('', '7', '')): [X, X, 0, 2, 1, 2],
    (7, ('maj', '', '')): [3, 2, 0, 0, 0, 3], (7, ('', '7', '')): [3, 2, 0, 0, 0, 1],
}
POSITIONS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12]


def note_byte(name):
    b = LETTERS[name[0]]
    if name.endswith('#'):
        b |= SHARP
    elif name.endswith('b'):
        b |= FLAT
    return b


def diagram(frets):
    """Position byte and string entries of absolute frets, or None when the shape does not fit."""
    fretted = [f for f in frets if f]
    top = max(fretted) if fretted else 0
    position = 1 if top <= 4 else min(fretted)
    if position not in POSITIONS or top - position + 1 > 4:
        return None
    entries = []
    for f in frets:
        if f is None:
            entries.append(0x20)
        else:
            entries.append(0x10 | (0 if f == 0 else f - position + 1))
    # A barre over the strings at the lowest fretted fret when two or more share it above the nut.
    low = min(fretted) if fretted else 0
    at_low = [i for i, f in enumerate(frets) if f == low]
    if low > 0 and len(at_low) >= 2:
        row = low - position + 1
        entries[at_low[0]] |= 0x80 | (row << 8) | (at_low[-1] << 12)
    return position, entries


def chords():
    out = []
    for name, pitch in SPELLINGS:
        root = note_byte(name)
        for quality in dict.fromkeys(list(E_SHAPES) + list(A_SHAPES)):
            shapes = []
            if (pitch, quality) in OPEN:
                shapes.append(OPEN[(pitch, quality)])
            for table, open_pitch in ((E_SHAPES, 4), (A_SHAPES, 9)):
                if quality not in table:
                    continue
                r = (pitch - open_pitch) % 12
                frets = [None if o is None else r + o for o in table[quality]]
                if any(f is not None and f < 0 for f in frets):
                    frets = [None if o is None else r + 12 + o for o in table[quality]]
                shapes.append(frets)
            placed = []
            for frets in shapes:
                d = diagram(frets)
                if d and d not in placed:
                    placed.append(d)
            for n, (position, entries) in enumerate(placed):
                out.append((root, quality, position | (PRIMARY if n == 0 else 0), entries))
    return out


def record(root, quality, position, entries):
    tonality, extension, augmentation = (q.encode('ascii') for q in quality)
    strings = entries + [0] * (16 - len(entries))
    return struct.pack('<BB4s6s10sBB16H', root, 0, tonality, extension, augmentation, 0x65, position, *strings)


def packed(root, quality, position, entries):
    body = struct.pack('<BB', root, 0)
    for text in quality:
        body += text.encode('ascii') + b'\0'
    return body + struct.pack('<BB', 0x65, position) + struct.pack('<%dH' % len(entries), *entries)


def main():
    root_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..')
    data = os.path.join(root_dir, 'resources', 'data')
    items = chords()
    with open(os.path.join(data, 'chords.dat'), 'wb') as f:
        f.write(b'glib' + struct.pack('<II', 3, len(items)) + b''.join(record(*c) for c in items))
    with open(os.path.join(data, 'chordlist300.bin'), 'wb') as f:
        f.write(struct.pack('<I', len(items)) + b''.join(packed(*c) for c in items))
    print('%d chords' % len(items))


if __name__ == '__main__':
    main()
