#!/usr/bin/env python3
"""Draws the chord editor's button pictures as PNG files into resources/bitmaps.

Frets page tools 2101-2106 (String Marker, Mute String Marker, Barre Marker, Clear all, Copy, Paste),
their disabled forms 2111-2116, and the four pictures of "Advanced Library Management" 2121-2124
(export, import, reset, clear). Light grey is the button face, dark grey its shadow, white its
highlight and black its text colour: the buttons map them to the system's colours.
"""
import os
import struct
import sys
import zlib

FACE = (192, 192, 192)
SHADOW = (128, 128, 128)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
RED = (200, 0, 0)
BLUE = (0, 64, 192)


class Picture:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[FACE] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c, width=1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            for ox in range(width):
                for oy in range(width):
                    self.set(x0 + ox, y0 + oy, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def rect(self, x0, y0, x1, y1, c, fill=None):
        if fill is not None:
            for y in range(y0, y1 + 1):
                for x in range(x0, x1 + 1):
                    self.set(x, y, fill)
        self.line(x0, y0, x1, y0, c)
        self.line(x0, y1, x1, y1, c)
        self.line(x0, y0, x0, y1, c)
        self.line(x1, y0, x1, y1, c)

    def disc(self, cx, cy, r, c):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + r:
                    self.set(x, y, c)

    def circle(self, cx, cy, r, c):
        for y in range(cy - r - 1, cy + r + 2):
            for x in range(cx - r - 1, cx + r + 2):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if r * r - r <= d <= r * r + r:
                    self.set(x, y, c)

    def disabled(self):
        """Everything drawn becomes an etched shadow with a highlight below right."""
        out = Picture(self.w, self.h)
        for y in range(self.h):
            for x in range(self.w):
                if self.px[y][x] != FACE:
                    out.set(x + 1, y + 1, WHITE)
        for y in range(self.h):
            for x in range(self.w):
                if self.px[y][x] != FACE:
                    out.set(x, y, SHADOW)
        return out

    def png(self):
        raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def grid(p, x0=3, y0=5, strings=4, frets=3, sx=6, fy=5):
    for s in range(strings):
        p.line(x0 + s * sx, y0, x0 + s * sx, y0 + frets * fy, BLACK)
    for f in range(frets + 1):
        p.line(x0, y0 + f * fy, x0 + (strings - 1) * sx, y0 + f * fy, BLACK)
    p.line(x0, y0 - 1, x0 + (strings - 1) * sx, y0 - 1, BLACK)


def string_marker():
    p = Picture(24, 22)
    grid(p)
    p.disc(15, 12, 2, BLACK)
    p.circle(9, 2, 1, BLACK)
    return p


def mute_marker():
    p = Picture(24, 22)
    grid(p)
    p.line(7, 0, 11, 3, BLACK)
    p.line(11, 0, 7, 3, BLACK)
    p.line(13, 0, 17, 3, BLACK)
    p.line(17, 0, 13, 3, BLACK)
    return p


def barre_marker():
    p = Picture(24, 22)
    grid(p)
    p.line(3, 11, 21, 11, BLACK, 2)
    p.disc(3, 12, 1, BLACK)
    p.disc(21, 12, 1, BLACK)
    return p


def clear_all():
    p = Picture(24, 22)
    grid(p)
    p.line(2, 20, 22, 2, RED, 2)
    return p


def copy():
    p = Picture(24, 22)
    p.rect(3, 2, 13, 14, BLACK, WHITE)
    p.rect(9, 7, 19, 19, BLACK, WHITE)
    for y in (10, 13, 16):
        p.line(11, y, 17, y, BLACK)
    return p


def paste():
    p = Picture(24, 22)
    p.rect(4, 3, 16, 19, BLACK, (160, 112, 48))
    p.rect(8, 1, 12, 4, BLACK, SHADOW)
    p.rect(10, 8, 20, 20, BLACK, WHITE)
    for y in (11, 14, 17):
        p.line(12, y, 18, y, BLACK)
    return p


def disk(p):
    p.rect(2, 6, 17, 21, BLACK, BLUE)
    p.rect(5, 6, 14, 11, BLACK, WHITE)
    p.rect(5, 15, 14, 21, BLACK, SHADOW)


def export_picture():
    p = Picture(24, 24)
    disk(p)
    p.line(15, 3, 22, 3, BLACK, 2)
    p.line(19, 0, 22, 3, BLACK)
    p.line(19, 6, 22, 3, BLACK)
    return p


def import_picture():
    p = Picture(24, 24)
    disk(p)
    p.line(15, 3, 22, 3, BLACK, 2)
    p.line(15, 3, 18, 0, BLACK)
    p.line(15, 3, 18, 6, BLACK)
    return p


def reset_picture():
    p = Picture(24, 24)
    p.circle(12, 12, 8, BLACK)
    for y in range(4, 12):
        for x in range(12, 21):
            p.set(x, y, FACE)
    p.line(12, 4, 16, 1, BLACK)
    p.line(12, 4, 16, 7, BLACK)
    p.line(12, 4, 20, 4, BLACK)
    return p


def clear_picture():
    p = Picture(24, 24)
    p.rect(5, 6, 18, 22, BLACK, WHITE)
    p.line(3, 5, 20, 5, BLACK, 2)
    p.rect(9, 2, 14, 4, BLACK)
    for x in (8, 11, 14):
        p.line(x + 1, 9, x + 1, 19, BLACK)
    return p


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../resources/bitmaps")
    os.makedirs(out, exist_ok=True)
    tools = [string_marker, mute_marker, barre_marker, clear_all, copy, paste]
    pictures = {}
    for i, draw in enumerate(tools):
        p = draw()
        pictures[2101 + i] = p
        pictures[2111 + i] = p.disabled()
    for i, draw in enumerate([export_picture, import_picture, reset_picture, clear_picture]):
        pictures[2121 + i] = draw()
    for pid, p in pictures.items():
        with open(os.path.join(out, f"{pid}.png"), "wb") as f:
            f.write(p.png())


if __name__ == "__main__":
    main()
