#!/usr/bin/python3
"""degrade-pages: the staves measured on a clean page of a case without page truths. A short last system
counts as a staff; the lines a beam leaves among a short staff's, and single lines standing a system apart
(what six-line tablature staves leave over), do not make one."""
import importlib.machinery
import importlib.util
import os
import sys
import tempfile

from PIL import Image, ImageDraw

loader = importlib.machinery.SourceFileLoader("degrade_pages", sys.argv[1])
tool = importlib.util.module_from_spec(importlib.util.spec_from_loader("degrade_pages", loader))
loader.exec_module(tool)

WIDTH, HEIGHT, SPACE = 2480, 3508, 21


def staff(draw, top, left, right, lines=5):
    for k in range(lines):
        draw.rectangle((left, top + k * SPACE, right, top + k * SPACE + 2), fill=0)


def full_and_short(draw):
    staff(draw, 300, 118, 2361)
    staff(draw, 700, 118, 900)


def beam_among_short_lines(draw):
    staff(draw, 300, 118, 2361)
    staff(draw, 700, 118, 900)
    draw.rectangle((300, 700 + SPACE + 8, 620, 700 + SPACE + 16), fill=0)


def lines_a_system_apart(draw):
    staff(draw, 300, 118, 2361)
    for k in range(5):
        draw.rectangle((265, 600 + 500 * k, 2361, 602 + 500 * k), fill=0)


CASES = ((full_and_short, [300, 700]), (beam_among_short_lines, [300, 700]), (lines_a_system_apart, [300]))

failures = 0
with tempfile.TemporaryDirectory() as folder:
    for draw_page, tops in CASES:
        image = Image.new("1", (WIDTH, HEIGHT), 1)
        draw_page(ImageDraw.Draw(image))
        path = os.path.join(folder, draw_page.__name__ + ".tif")
        image.save(path, dpi=(300, 300))
        truth = tool.measured_truth(path, 1)
        found = [round(system["staves"][0]["lines_y"][0] - 1) for system in truth["systems"]]
        if found != tops:
            print("FAILED: %s: staves at %s, not %s" % (draw_page.__name__, found, tops))
            failures += 1
sys.exit(1 if failures else 0)
