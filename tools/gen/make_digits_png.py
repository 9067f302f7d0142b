#!/usr/bin/env python3
"""Makes the statistics display's digits image and writes it as C++ source.

The image is 256 x 32 pixels, 8-bit RGBA: twelve cells 12 pixels wide from the left edge
holding '.', '/', '0' to '9' in that order, white glyphs on a transparent ground. The glyphs
are drawn as round-capped strokes (lines, elliptic arcs, cubic curves) and antialiased by
supersampling. Their ink stays in the bottom 17 rows of each cell, because the director
stacks its three statistics labels 17 cell rows apart.

    python3 tools/gen/make_digits_png.py            # rewrites engine/scene/StatsDigitsImage.cpp
    python3 tools/gen/make_digits_png.py --png x.png  # also writes the PNG itself

Python 3 standard library only; the output is the same on every run.
"""

import argparse
import math
import os
import struct
import sys
import zlib

IMAGE_WIDTH = 256
IMAGE_HEIGHT = 32
CELL_WIDTH = 12
CHARACTERS = "./0123456789"

# Glyph design space: x 0..8, y 0..14 downwards, placed at this offset inside a cell.
GLYPH_LEFT = 2.0
GLYPH_TOP = 16.0
STROKE_RADIUS = 0.95  # half the stroke width, pixels
DOT_RADIUS = 1.35
SUPERSAMPLING = 8     # samples per pixel along each axis
CURVE_STEPS = 48      # line segments per arc or curve


def arc(cx, cy, rx, ry, start_deg, end_deg):
    """Points on an elliptic arc; angles counter-clockwise from +x with y pointing up."""
    points = []
    for i in range(CURVE_STEPS + 1):
        t = math.radians(start_deg + (end_deg - start_deg) * i / CURVE_STEPS)
        points.append((cx + rx * math.cos(t), cy - ry * math.sin(t)))
    return points


def cubic(p0, p1, p2, p3):
    points = []
    for i in range(CURVE_STEPS + 1):
        t = i / CURVE_STEPS
        u = 1.0 - t
        points.append(tuple(u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d
                            for a, b, c, d in zip(p0, p1, p2, p3)))
    return points


def rotated(strokes):
    """The glyph turned by half a turn (a '6' becomes a '9')."""
    return [[(8.0 - x, 14.0 - y) for x, y in stroke] for stroke in strokes]


SIX = [
    arc(4.0, 9.7, 3.3, 3.45, 0, 360),
    cubic((6.7, 1.5), (5.2, 0.4), (0.8, 0.6), (0.7, 9.2)),
    [(0.7, 9.2), (0.7, 9.7)],
]

# Each glyph: a list of polylines (strokes), in design space.
GLYPHS = {
    ".": [],  # drawn as a dot, below
    "/": [[(6.9, 0.5), (1.1, 13.5)]],
    "0": [arc(4.0, 7.0, 3.3, 6.2, 0, 360)],
    "1": [[(1.7, 3.3), (4.6, 0.8), (4.6, 13.2)], [(1.9, 13.2), (7.1, 13.2)]],
    "2": [arc(4.0, 4.0, 3.2, 3.2, 165, -20),
          cubic((7.0, 5.1), (6.3, 7.8), (2.0, 10.5), (0.8, 13.2)),
          [(0.8, 13.2), (7.4, 13.2)]],
    "3": [arc(4.0, 3.8, 3.0, 3.0, 155, -90), [(4.0, 6.8), (2.6, 6.8)],
          arc(4.0, 10.05, 3.4, 3.25, 90, -155)],
    "4": [[(5.7, 13.2), (5.7, 0.8), (0.6, 9.7), (7.6, 9.7)]],
    "5": [[(7.0, 0.8), (1.5, 0.8), (1.1, 6.5), (2.1, 6.85)],
          arc(4.0, 9.7, 3.3, 3.5, 125, -145)],
    "6": SIX,
    "7": [[(0.8, 0.8), (7.3, 0.8), (3.0, 13.2)]],
    "8": [arc(4.0, 3.75, 2.9, 2.95, 0, 360), arc(4.0, 9.95, 3.35, 3.25, 0, 360)],
    "9": rotated(SIX),
}
DOTS = {".": [(4.0, 12.4)]}


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    ex, ey = ax + t * dx - px, ay + t * dy - py
    return math.sqrt(ex * ex + ey * ey)


def render_cell(character):
    """Coverage 0..255 for each pixel of one 12 x 32 cell."""
    segments = []
    for stroke in GLYPHS[character]:
        for (ax, ay), (bx, by) in zip(stroke, stroke[1:]):
            segments.append((ax + GLYPH_LEFT, ay + GLYPH_TOP, bx + GLYPH_LEFT, by + GLYPH_TOP, STROKE_RADIUS))
    for (x, y) in DOTS.get(character, []):
        segments.append((x + GLYPH_LEFT, y + GLYPH_TOP, x + GLYPH_LEFT, y + GLYPH_TOP, DOT_RADIUS))

    coverage = [[0] * CELL_WIDTH for _ in range(IMAGE_HEIGHT)]
    for row in range(IMAGE_HEIGHT):
        for column in range(CELL_WIDTH):
            # Only segments near this pixel can cover any of its samples.
            near = [s for s in segments
                    if segment_distance(column + 0.5, row + 0.5, *s[:4]) <= s[4] + 0.75]
            if not near:
                continue
            hits = 0
            for sy in range(SUPERSAMPLING):
                for sx in range(SUPERSAMPLING):
                    x = column + (sx + 0.5) / SUPERSAMPLING
                    y = row + (sy + 0.5) / SUPERSAMPLING
                    if any(segment_distance(x, y, *s[:4]) <= s[4] for s in near):
                        hits += 1
            coverage[row][column] = round(255 * hits / (SUPERSAMPLING * SUPERSAMPLING))
    return coverage


def make_rgba():
    """Rows of RGBA bytes. Every pixel is white, so filtering never darkens the edges."""
    alpha = [[0] * IMAGE_WIDTH for _ in range(IMAGE_HEIGHT)]
    for index, character in enumerate(CHARACTERS):
        cell = render_cell(character)
        for row in range(IMAGE_HEIGHT):
            for column in range(CELL_WIDTH):
                alpha[row][index * CELL_WIDTH + column] = cell[row][column]
    return [bytes(b for a in line for b in (255, 255, 255, a)) for line in alpha]


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_rows(rows, bpp=4):
    """PNG filtering, each row with the filter whose output has the smallest absolute sum."""
    out = bytearray()
    previous = bytes(len(rows[0]))
    for row in rows:
        candidates = []
        for kind in range(5):
            filtered = bytearray()
            for i, x in enumerate(row):
                a = row[i - bpp] if i >= bpp else 0
                b = previous[i]
                c = previous[i - bpp] if i >= bpp else 0
                predictor = (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]
                filtered.append((x - predictor) & 0xFF)
            cost = sum(v if v < 128 else 256 - v for v in filtered)
            candidates.append((cost, kind, filtered))
        cost, kind, filtered = min(candidates, key=lambda entry: (entry[0], entry[1]))
        out.append(kind)
        out += filtered
        previous = row
    return bytes(out)


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(rows):
    header = struct.pack(">IIBBBBB", IMAGE_WIDTH, IMAGE_HEIGHT, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", zlib.compress(filter_rows(rows), 9)) + png_chunk(b"IEND", b""))


def cpp_source(png):
    lines = [
        "// Generated by tools/gen/make_digits_png.py; run it again instead of editing.",
        '#include "engine/scene/StatsDigitsImage.h"',
        "",
        "namespace vn {",
        "",
        "const unsigned char statsDigitsPng[] = {",
    ]
    for start in range(0, len(png), 16):
        lines.append("    " + " ".join("0x%02x," % b for b in png[start:start + 16]))
    lines += [
        "};",
        "",
        "const std::size_t statsDigitsPngLength = sizeof statsDigitsPng;",
        "",
        "}  // namespace vn",
        "",
    ]
    return "\n".join(lines)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(root, "engine", "scene", "StatsDigitsImage.cpp"),
                        help="C++ source to write")
    parser.add_argument("--png", help="also write the PNG file here")
    args = parser.parse_args()

    png = encode_png(make_rgba())
    with open(args.out, "w", encoding="ascii", newline="\n") as f:
        f.write(cpp_source(png))
    if args.png:
        with open(args.png, "wb") as f:
            f.write(png)
    print("%s: %d bytes of PNG" % (args.out, len(png)), file=sys.stderr)


if __name__ == "__main__":
    main()
