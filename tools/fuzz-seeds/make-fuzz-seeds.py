#!/usr/bin/env python3
"""Writes seed inputs for the fuzz targets that read a synthetic page (PagePreparation, SymbolPasses,
SymbolStage) into fuzz/corpus/<target>/.

Those targets take a few header bytes (page size, resolution, stave geometry) and then the page's rows.
Started from nothing, the fuzzer spends its hours on pages without staves; these seeds give it pages whose
drawn staves, barlines, heads, stems, beams, flags, accidentals, rests, dots and ties lie exactly where the
header says, so every pass has something to find from the first input.

    tools/fuzz-seeds/make-fuzz-seeds.py [REPOSITORY]
"""

import math
import os
import sys


class Page:
    """A one-bit page, y downwards; packed bottom-up with 0 bits black, rows padded to four bytes."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.ink = [bytearray(width) for _ in range(height)]

    def dot(self, x, y):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.ink[y][x] = 1

    def box(self, left, top, right, bottom):
        for y in range(top, bottom):
            for x in range(left, right):
                self.dot(x, y)

    def oval(self, cx, cy, rx, ry, hollow=False, tilt=-0.35):
        for y in range(int(cy - rx - 2), int(cy + rx + 3)):
            for x in range(int(cx - rx - 2), int(cx + rx + 3)):
                dx, dy = x - cx, y - cy
                u = dx * math.cos(tilt) - dy * math.sin(tilt)
                v = dx * math.sin(tilt) + dy * math.cos(tilt)
                r = (u / rx) ** 2 + (v / ry) ** 2
                if r <= 1 and not (hollow and (u / (rx * 0.7)) ** 2 + (v / (ry * 0.45)) ** 2 <= 1):
                    self.dot(x, y)

    def line(self, x0, y0, x1, y1, thick):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = round(x0 + (x1 - x0) * i / steps)
            y = round(y0 + (y1 - y0) * i / steps)
            self.box(x, y, x + 1, y + thick)

    def arc(self, x0, x1, y, depth, thick):
        for x in range(x0, x1 + 1):
            t = (x - x0) / max(x1 - x0, 1)
            self.box(x, round(y + depth * 4 * t * (1 - t)), x + 1, round(y + depth * 4 * t * (1 - t)) + thick)

    def rows(self):
        stride = (self.width + 31) // 8 & ~3
        out = bytearray()
        for y in reversed(range(self.height)):
            row = bytearray(b"\xff" * stride)
            for x in range(self.width):
                if self.ink[y][x]:
                    row[x // 8] &= ~(0x80 >> (x % 8)) & 0xFF
            out += row
        return bytes(out)


def draw_stave(page, left, right, top, distance, lines=5, thick=2):
    for l in range(lines):
        page.box(left, top + l * distance, right, top + l * distance + thick)


def draw_barline(page, x, top, distance, thick=3):
    page.box(x, top, x + thick, top + 4 * distance + 2)


def draw_music(page, left, right, top, d):
    """Notes and signs between left and right on a five-line stave whose top line is at top."""
    head_rx, head_ry = d * 0.62, d * 0.42

    def y_of(step):  # step 0 = top line, 1 = first space below ...
        return top + step * d / 2 + 1

    def note(x, step, up=True, hollow=False, stem=True):
        cy = y_of(step)
        page.oval(x, cy, head_rx, head_ry, hollow)
        if stem:
            sx = round(x + head_rx - 1) if up else round(x - head_rx)
            page.box(sx, round(cy - 3.5 * d) if up else round(cy), sx + 2, round(cy) if up else round(cy + 3.5 * d))
            return sx, round(cy - 3.5 * d) if up else round(cy + 3.5 * d)
        return None

    span = right - left
    x = left + d
    # A sharp before the first note: two strokes, two thick rising bars.
    page.box(x, round(y_of(3) - d), x + 2, round(y_of(3) + d * 1.2))
    page.box(x + d // 2, round(y_of(3) - d * 1.2), x + d // 2 + 2, round(y_of(3) + d))
    page.line(x - 2, round(y_of(3) - d * 0.3), x + d // 2 + 4, round(y_of(3) - d * 0.5), 3)
    page.line(x - 2, round(y_of(3) + d * 0.4), x + d // 2 + 4, round(y_of(3) + d * 0.2), 3)
    x += 2 * d
    note(x, 3)
    x += span // 8
    # A beamed pair of eighths.
    a = note(x, 4)
    b = note(x + span // 10, 2)
    if a and b:
        page.line(a[0], min(a[1], b[1]), b[0] + 2, min(a[1], b[1]), d // 2)
    x += span // 5
    # An eighth with a flag and a dot, a half note, a whole note.
    tip = note(x, 5)
    if tip:
        page.line(tip[0], tip[1], tip[0] + d, tip[1] + 2 * d, 3)
    page.oval(x + d * 1.2, y_of(5), 2, 2)
    x += span // 8
    note(x, 6, up=False, hollow=True)
    x += span // 8
    note(x, 3, hollow=True, stem=False)
    x += span // 10
    # A flat: a stroke and its loop; a quarter rest drawn as a block.
    page.box(x, round(y_of(1)), x + 2, round(y_of(5)))
    page.oval(x + d * 0.4, y_of(4.3), d * 0.45, d * 0.3, hollow=True, tilt=0)
    x += d
    page.box(x, round(y_of(2)), x + round(d * 0.8), round(y_of(5)))
    # A tie under the first notes.
    page.arc(left + 3 * d, left + span // 3, round(y_of(9)), d // 2, 2)


def synthetic_stave_page(width, height, staves, barline_xs):
    """staves: list of (left, right, top, distance); barlines drawn at the given columns on every stave."""
    page = Page(width, height)
    for left, right, top, distance in staves:
        draw_stave(page, left, right, top, distance)
        edges = [left] + barline_xs + [right]
        for x in barline_xs:
            draw_barline(page, x, top, distance)
        for a, b in zip(edges, edges[1:]):
            if b - a > 6 * distance:
                draw_music(page, a, b, top, distance)
    return page


def page_preparation_seeds():
    seeds = {}
    for name, (d0, d1, d2, d3, distance) in {
        "two-staves-300dpi": (100, 0, 100, 1, 20),  # 801 x 401
        "two-staves-segment-finder": (100, 0, 100, 5, 20),
        "small-staves-150dpi": (60, 0, 60, 0, 12),  # 481 x 241
    }.items():
        width, height = 1 + d0 * 8 + (d1 & 7), 1 + d2 * 4
        tops = [height // 6, height // 6 + 8 * distance]
        staves = [(20, width - 20, t, distance) for t in tops]
        page = synthetic_stave_page(width, height, staves, [width // 3, 2 * width // 3])
        seeds[name] = bytes([d0, d1, d2, d3]) + page.rows()
    return seeds


def symbol_passes_seeds():
    seeds = {}
    for name, (d0, d1, d2, top, distance) in {
        "two-staves-16": (152, 147, 1, 40, 16),  # 624 x 310, thickness 2, no drift
        "two-staves-23": (200, 210, 1, 50, 23),  # 816 x 436, thickness 0, no drift
    }.items():
        width, height = 16 + d0 * 4, 16 + d1 * 2
        staves = [(2, width - 3, top + s * 5 * distance, distance) for s in range(2)]
        page = synthetic_stave_page(width, height, staves, [width // 3, 2 * width // 3])
        seeds[name] = bytes([d0, d1, d2, top + 40, distance, 5]) + page.rows()
    return seeds


def symbol_stage_seeds():
    seeds = {}
    for name, (b0, b1, flags, staves, top, distance, gaps) in {
        "two-staves": (200, 150, 1, 2, 60, 16, [16]),  # 832 x 482
        "three-staves-ossia-flag": (220, 200, 5, 3, 50, 14, [8, 20]),  # 912 x 632
    }.items():
        width, height = 32 + b0 * 4, 32 + b1 * 3
        header = bytearray([b0, b1, flags, staves, top + 40, distance, 5, 3])
        geometry, y = [], top
        for s in range(staves):
            margin = 6
            # shape 0: left = 2 + byte % 16, right = width - 3 - byte % 16; thickness 2; one slice; no drift.
            header += bytes([0, margin, margin, 2, 0, 4, gaps[s] if s < len(gaps) else 0])
            geometry.append((2 + margin, width - 3 - margin, y, distance))
            y += 4 * distance + 3 * distance + (gaps[s] if s < len(gaps) else 0) % 32
        columns = []
        for left, _, _, _ in geometry:
            x, xs = left, []
            for step in (80, 80, 80):
                x += 4 + step * width // 256
                xs.append(x)
                header += bytes([step, 3, 2])  # column step, thickness 1 + 3 % 8, kind 2
            columns.append(xs)
        page = Page(width, height)
        for (left, right, t, dist), xs in zip(geometry, columns):
            draw_stave(page, left, right, t, dist)
            for x in xs:
                draw_barline(page, x, t, dist, 4)
            edges = [left] + xs + [right]
            for a, b in zip(edges, edges[1:]):
                if b - a > 6 * dist:
                    draw_music(page, a, b, t, dist)
        seeds[name] = bytes(header) + page.rows()
    return seeds


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    for target, seeds in (
        ("PagePreparation", page_preparation_seeds()),
        ("SymbolPasses", symbol_passes_seeds()),
        ("SymbolStage", symbol_stage_seeds()),
    ):
        folder = os.path.join(root, "fuzz", "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, "seed-" + name), "wb") as out:
                out.write(data)
            print(f"{target}/seed-{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
