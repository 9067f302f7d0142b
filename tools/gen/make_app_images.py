#!/usr/bin/env python3
"""Makes the application's own images in resources/.

    Event.png          48 x 48  a soft white sphere: the mood image (drawn at scale 10, so
                                480 points across the middle of the 900 x 640 window) and
                                every agent (scaled 0.5 down to 0.05, tinted by its feelings)
    Icon.png           64 x 64  the application's badge, drawn on top of the mood image
    CloseNormal.png    40 x 40  the close button
    CloseSelected.png  40 x 40  the close button while pressed

The event image is near-white on purpose: sprites multiply their texture by their colour, so
the mood and the agents' tints show as they are. Its shading is kept soft so that the tenfold
magnified mood image stays smooth. Everything is drawn from distance functions and
antialiased by supersampling; 8-bit RGBA with straight alpha.

    python3 tools/gen/make_app_images.py               # writes resources/*.png
    python3 tools/gen/make_app_images.py --out DIR     # somewhere else

Python 3 standard library only (zlib for the PNG data); the output is the same on every run.
"""

import argparse
import math
import os
import struct
import zlib

SUPERSAMPLING = 4  # samples per pixel along each axis


def write_png(path, width, height, pixels):
    """pixels: rows from the top, each a list of (r, g, b, a) bytes."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter type: none
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def render(width, height, shade):
    """shade(x, y) -> (r, g, b, a) floats 0..1 at a point in pixel units (y down). The samples
    are averaged with alpha weighting, so edges do not darken."""
    rows = []
    n = SUPERSAMPLING
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = shade(px + (sx + 0.5) / n, py + (sy + 0.5) / n)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (n * n)
            if acc[3] > 0:
                color = [acc[i] / acc[3] for i in range(3)]
            else:
                color = [0.0, 0.0, 0.0]
            row.append(tuple(int(round(clamp(c) * 255)) for c in color + [alpha]))
        rows.append(row)
    return rows


def coverage(distance, softness=0.5):
    """Inside for negative distances; a ramp of +-softness pixels around the edge."""
    return clamp(0.5 - distance / (2 * softness))


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def event_image():
    size = 48
    c = size / 2.0
    radius = 23.0

    def shade(x, y):
        dx, dy = (x - c) / radius, (y - c) / radius
        r = math.hypot(dx, dy)
        alpha = coverage((r - 1.0) * radius, 0.75)
        # Light from the upper left, mostly flat so the tint reads true; a faint rim.
        light = 1.0 - 0.16 * r * r + 0.06 * clamp(-(dx + dy) * 0.7071)
        rim = clamp((r - 0.86) / 0.14)
        value = clamp(light - 0.12 * rim)
        return (value, value, value, alpha)

    return size, size, render(size, size, shade)


def icon_image():
    size = 64
    c = size / 2.0
    outer = 30.0
    ring = 2.2
    top, bottom = (0.15, 0.42, 0.62), (0.10, 0.20, 0.42)
    white = (1.0, 1.0, 1.0)
    warm = (1.0, 0.80, 0.45)

    def shade(x, y):
        d = math.hypot(x - c, y - c)
        alpha = coverage(d - outer)
        if alpha <= 0:
            return (0, 0, 0, 0)
        color = mix(top, bottom, clamp((y - c + outer) / (2 * outer)))
        # A thin white ring inside the edge.
        color = mix(color, white, coverage(abs(d - (outer - 3.5)) - ring / 2))
        # The V: two round-capped strokes meeting at the bottom.
        stroke = min(segment_distance(x, y, 19.5, 19.0, 32.0, 45.0), segment_distance(x, y, 44.5, 19.0, 32.0, 45.0))
        color = mix(color, white, coverage(stroke - 3.6))
        # Two warm dots above the arms: a glance from the world.
        dots = min(math.hypot(x - 19.5, y - 19.0), math.hypot(x - 44.5, y - 19.0))
        color = mix(color, warm, coverage(dots - 3.0))
        return color + (alpha,)

    return size, size, render(size, size, shade)


def close_image(selected):
    size = 40
    c = size / 2.0
    outer = 18.5
    if selected:
        fill_top, fill_bottom, cross = (0.62, 0.16, 0.14), (0.45, 0.08, 0.08), (1.0, 0.88, 0.80)
    else:
        fill_top, fill_bottom, cross = (0.90, 0.34, 0.30), (0.70, 0.18, 0.16), (1.0, 1.0, 1.0)
    edge = (1.0, 1.0, 1.0)

    def shade(x, y):
        d = math.hypot(x - c, y - c)
        alpha = coverage(d - outer)
        if alpha <= 0:
            return (0, 0, 0, 0)
        color = mix(fill_top, fill_bottom, clamp((y - c + outer) / (2 * outer)))
        color = mix(color, edge, 0.85 * coverage(abs(d - (outer - 1.0)) - 0.9))
        arm = 6.5
        stroke = min(segment_distance(x, y, c - arm, c - arm, c + arm, c + arm),
                     segment_distance(x, y, c - arm, c + arm, c + arm, c - arm))
        color = mix(color, cross, coverage(stroke - 2.2))
        return color + (alpha,)

    return size, size, render(size, size, shade)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "resources"),
                        help="directory for the images (default: resources/)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    images = {
        "Event.png": event_image(),
        "Icon.png": icon_image(),
        "CloseNormal.png": close_image(False),
        "CloseSelected.png": close_image(True),
    }
    for name, (width, height, pixels) in images.items():
        path = os.path.join(args.out, name)
        write_png(path, width, height, pixels)
        print("wrote %s (%d x %d)" % (os.path.normpath(path), width, height))


if __name__ == "__main__":
    main()
