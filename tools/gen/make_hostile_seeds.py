#!/usr/bin/env python3
"""Writes the hostile seeds of the fuzzers' corpora (fuzz/corpus/<fuzzer>/hostile-*), and the
well-formed seeds of the bitmap-font and sprite-sheet fuzzers.

Each seed is a small file of a kind that once got through a loader: values outside their
range, text where numbers belong, headers that claim more than the file holds, documents
that make a parser slow. They start the fuzzers near those edges. The image seeds are kept
below the fuzzers' allocation limit (512 MB per allocation): they show the kind of file,
scaled down where the original would be refused only by a limit. Some seeds are patched
copies of the well-formed seeds next to them.

    python3 tools/gen/make_hostile_seeds.py     # from the repository root

Python 3 standard library only; the output is the same on every run.
"""

import gzip
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CORPUS = os.path.join(ROOT, "fuzz", "corpus")

PLIST_HEAD = (
    '<?xml version="1.0" encoding="UTF-8"?>\n'
    '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
    '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
    '<plist version="1.0">\n'
)


def write(fuzzer, name, data, hostile=True):
    folder = os.path.join(CORPUS, fuzzer)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, ("hostile-" if hostile else "") + name), "wb") as out:
        out.write(data)


def read(fuzzer, name):
    with open(os.path.join(CORPUS, fuzzer, name), "rb") as f:
        return bytearray(f.read())


def plist(body):
    return PLIST_HEAD + body + "\n</plist>\n"


def key(k, kind, value):
    return "<key>%s</key><%s>%s</%s>" % (k, kind, value, kind)


# --- bitmap fonts --------------------------------------------------------------------------

FONT_TEXT = (
    'info face="Digits" size=32 bold=0 italic=0 padding=1,2,3,4 spacing=1,1\n'
    "common lineHeight=32 base=28 scaleW=256 scaleH=32 pages=1\n"
    'page id=0 file="page.png"\n'
    "chars count=3\n"
    "char id=65 x=24 y=0 width=12 height=32 xoffset=0 yoffset=0 xadvance=12 page=0 chnl=15\n"
    "char id=86 x=36 y=0 width=12 height=32 xoffset=1 yoffset=2 xadvance=10 page=0 chnl=15\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=65 second=86 amount=-2\n"
)


def binary_font(line_height=32, kerning_amount=-2, truncate=0):
    out = bytearray(b"BMF\x03")

    def block(kind, data):
        out.extend(struct.pack("<BI", kind, len(data)))
        out.extend(data)

    block(1, bytes([32, 0, 0, 100, 0, 1, 1, 1, 2, 3, 4, 1, 1]) + b"Digits\x00")
    block(2, struct.pack("<HHHHH", line_height, 28, 256, 32, 1) + bytes(5))
    block(3, b"page.png\x00")
    chars = b""
    for cid, x, w, h, xo, yo, adv in ((65, 24, 12, 32, 0, 0, 12), (86, 36, 12, 32, 1, 2, 10), (32, 0, 0, 0, 0, 0, 6)):
        chars += struct.pack("<IHHHHhhhBB", cid, x, 0, w, h, xo, yo, adv, 0, 15)
    block(4, chars)
    block(5, struct.pack("<IIh", 65, 86, kerning_amount))
    return bytes(out[: len(out) - truncate])


def fonts():
    write("bmfont", "text.fnt", FONT_TEXT, hostile=False)
    write("bmfont", "crlf.fnt", FONT_TEXT.replace("\n", "\r\n"), hostile=False)
    write("bmfont", "binary.fnt", binary_font(), hostile=False)
    write("bmfont", "binary-tall-lines.fnt", binary_font(line_height=65535, kerning_amount=32767))
    write("bmfont", "binary-truncated.fnt", binary_font(truncate=4))
    write("bmfont", "line-height-2pow31.fnt", FONT_TEXT.replace("lineHeight=32", "lineHeight=2147483648"))
    write("bmfont", "line-height-negative.fnt", FONT_TEXT.replace("lineHeight=32", "lineHeight=-2147483648"))
    write("bmfont", "kerning-int-max.fnt", FONT_TEXT.replace("amount=-2", "amount=2147483647"))
    write("bmfont", "glyph-not-a-number.fnt", FONT_TEXT.replace("x=36 y=0 width=12", "x=nan y=0 width=inf"))
    write("bmfont", "advance-past-16-bits.fnt", FONT_TEXT.replace("xadvance=10", "xadvance=70000"))
    write("bmfont", "padding-overflow.fnt", FONT_TEXT.replace("padding=1,2,3,4", "padding=99999999999,2,3,4"))


# --- sprite sheets -------------------------------------------------------------------------


def sheet(frames, metadata):
    body = "<dict><key>frames</key><dict>\n"
    for name, fields in frames:
        body += "<key>%s</key><dict>%s</dict>\n" % (name, fields)
    body += "</dict><key>metadata</key><dict>%s</dict></dict>" % metadata
    return plist(body)


def meta(fmt, kind="integer"):
    return key("format", kind, fmt) + key("textureFileName", "string", "sheet.png")


FORMAT0 = (
    key("x", "real", "1") + key("y", "real", "2") + key("width", "real", "10") + key("height", "real", "12")
    + key("offsetX", "real", "0.5") + key("offsetY", "real", "-1")
    + key("originalWidth", "integer", "-14") + key("originalHeight", "integer", "16")
)
FORMAT2 = (
    key("frame", "string", "{{5,6},{20,10}}") + key("offset", "string", "{0,0}")
    + key("sourceSize", "string", "{20,10}") + "<key>rotated</key><true/>"
)
FORMAT3 = (
    key("spriteSize", "string", "{8,9}") + key("spriteOffset", "string", "{-1,1}")
    + key("spriteSourceSize", "string", "{10,11}") + key("textureRect", "string", "{{7,8},{8,9}}")
    + "<key>textureRotated</key><false/>"
    + "<key>aliases</key><array><string>hero</string><string>player</string></array>"
)


def sheets():
    write("spritesheet", "format0.plist", sheet([("a.png", FORMAT0)], meta("0")), hostile=False)
    write("spritesheet", "format1.plist", sheet([("a.png", FORMAT2.replace("<true/>", "<false/>"))], meta("1")), hostile=False)
    write("spritesheet", "format2-rotated.plist", sheet([("a.png", FORMAT2)], meta("2")), hostile=False)
    write("spritesheet", "format3-aliases.plist", sheet([("a.png", FORMAT3), ("b.png", FORMAT3)], meta("3")), hostile=False)
    write("spritesheet", "nonfinite-reals.plist", sheet([
        ("nan.png", FORMAT0.replace(key("x", "real", "1"), key("x", "real", "nan"))),
        ("inf.png", FORMAT0.replace(key("width", "real", "10"), key("width", "real", "inf"))),
        ("negative.png", FORMAT0.replace(key("height", "real", "12"), key("height", "real", "-4"))),
        ("huge.png", FORMAT0.replace(key("originalWidth", "integer", "-14"), key("originalWidth", "real", "1e300"))),
        ("good.png", FORMAT0),
    ], meta("0")))
    write("spritesheet", "malformed-text-forms.plist", sheet([
        ("hex.png", FORMAT2.replace("{{5,6},{20,10}}", "{{0x10,6},{20,10}}")),
        ("trailing.png", FORMAT2.replace("{{5,6},{20,10}}", "{{5,6},{20,10px}}")),
        ("nan.png", FORMAT2.replace("{{5,6},{20,10}}", "{{nan,6},{20,10}}")),
        ("negative.png", FORMAT2.replace("{{5,6},{20,10}}", "{{5,6},{-20,10}}")),
        ("overflow.png", FORMAT2.replace("{0,0}", "{1e39,0}")),
        ("good.png", FORMAT2),
    ], meta("2")))
    write("spritesheet", "format-huge-real.plist", sheet([("a.png", FORMAT2)], meta("1e300", "real")))
    write("spritesheet", "format-nan.plist", sheet([("a.png", FORMAT2)], meta("nan", "real")))
    crowded = " ".join('a%d="1"' % i for i in range(40))
    write("spritesheet", "crowded-attributes.plist",
          sheet([("a.png", FORMAT2)], meta("2")).replace("<dict>", "<dict %s>" % crowded, 1))


# --- property lists ------------------------------------------------------------------------


def property_lists():
    write("plist", "integer-overflow.plist", plist(
        "<dict>" + key("big", "integer", "4294967296") + key("small", "integer", "-99999999999")
        + key("max", "integer", "2147483648") + "<key>list</key><array><integer>99999999999999999999</integer>"
        "</array></dict>"))
    write("plist", "nonfinite-reals.plist", plist(
        "<dict>" + key("nan", "real", "nan") + key("inf", "real", "-inf") + key("huge", "real", "1e400")
        + key("hex", "real", "0x1p10") + "</dict>"))
    crowded = " ".join("a%d='1'" % i for i in range(40))
    write("plist", "crowded-attributes.plist", plist("<dict %s>%s</dict>" % (crowded, key("k", "string", "v"))))
    write("plist", "attributes-in-comments.plist", plist(
        "<!-- <x %s> --><dict>%s</dict>" % (crowded, key("k", "string", "<![CDATA[<y a='1' b='2'>]]>"))))


# --- emotion files -------------------------------------------------------------------------


def emotion():
    example = read("emotion", "worked-example").decode("utf-8")
    condition, pattern = example.split("\0", 1)
    write("emotion", "need-category-not-a-number",
          condition.replace("0.5,0.25,0.75;", "0.5,nan,0.75;") + "\0" + pattern)
    write("emotion", "feelings-listed-twice",
          condition.replace("liking:0,2:0;", "liking:0,0:0;").replace("toy:0:0;", "toy:0,0:0;") + "\0"
          + pattern.replace("0:0.6;1:0.2;2:0.1;", "0:0.6;0:0.3;1:0.2;").replace("0:0.9;1:0.8;", "0:0.9,0.5;1:0.8;"))
    write("emotion", "numbers-out-of-range",
          condition.replace("7;", "99999999999;", 1).replace("0:0.8;", "0:1e39;").replace("0.25\n", "-nan\n", 1)
          + "\0" + pattern.replace("7;", "99999999999;", 1))
    n = 120
    feelings = "".join("f%d;" % i for i in range(n))
    everything = ",".join(str(i) for i in range(n))
    values = ",".join("%.3f" % (0.1 + (i % 9) / 10) for i in range(n))
    many = (
        "::emotion_condition\n:condition_id\n7;\n:feelings\n%s\n0.5\n0.25\n:akteurs\nMother;\n:objects\nBall;\n"
        ":attitudes\nliking:%s:0;\n:standards\ntoy:%s:0;\n:need_category\n0.5,0.25,0.75;\n:needs\nplay:%s:p;\n"
        ":need_values\n0:%s;\n:reactions\nlaugh:%s;\n:reaction_values\n0:%s;\n"
        % (feelings, everything, everything, everything, values, everything, values)
    )
    mood = "".join("%d:%.2f;" % (i, (i % 7) / 10) for i in range(n))
    many_pattern = (
        "::emotion_pattern\n:pattern_id\n1;\n:related_condition\n7;\n:mood\n%s\n:attitudes\n0:%s;\n"
        ":standards\n0:%s;\n:needs\n0;\n:reactions\n0;\n" % (mood, values, values)
    )
    write("emotion", "many-feelings", many + "\0" + many_pattern)


# --- images --------------------------------------------------------------------------------


def png_chunk(kind, data, length=None):
    length = len(data) if length is None else length
    return struct.pack(">I", length) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def jpeg_segments(data):
    """The marker segments of a JPEG up to its scan, and the rest (scan data and EOI)."""
    segments, at = [], 2
    while True:
        marker = data[at + 1]
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        segments.append(bytearray(data[at:at + 2 + length]))
        at += 2 + length
        if marker == 0xDA:
            return segments, bytearray(data[at:])


def jpeg_with(frame_width=None, frame_height=None, comments=0, scramble=False):
    segments, scan = jpeg_segments(read("image", "grey.jpg"))
    out = bytearray(b"\xff\xd8")
    for _ in range(comments):
        out += b"\xff\xfe" + struct.pack(">H", 1002) + bytes(1000)
    for segment in segments:
        if segment[1] == 0xC0:
            if frame_height is not None:
                segment[5:7] = struct.pack(">H", frame_height)
            if frame_width is not None:
                segment[7:9] = struct.pack(">H", frame_width)
        out += segment
    if scramble:
        body = scan[:-2]
        scan = bytearray(b ^ 0x5A if b != 0xFF else b for b in body) + scan[-2:]
    return bytes(out + scan)


def images():
    ihdr = png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0))
    # A text chunk claiming 256 MiB (the kind is 2 GiB), cut short after a few bytes: 44 bytes.
    for kind in (b"tEXt", b"zTXt", b"iTXt"):
        write("image", "png-%s-claims-256mib.png" % kind.decode(),
              PNG_SIGNATURE + ihdr + struct.pack(">I", 256 << 20) + kind + b"k\x00v")
    # A valid 1-bit image of 4096 x 4096 pixels in 2 KB (its kind reaches 2.4 GB at 16384).
    side = 4096
    rows = b"".join(b"\x00" + bytes(side // 8) for _ in range(side))
    write("image", "png-1bit-4096.png", PNG_SIGNATURE
          + png_chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 1, 0, 0, 0, 0))
          + png_chunk(b"IDAT", zlib.compress(rows, 9)) + png_chunk(b"IEND", b""))
    write("image", "jpeg-claims-9000x9000-with-comments.jpg", jpeg_with(9000, 9000, comments=8))
    write("image", "jpeg-8x8-data-under-16384x64.jpg", jpeg_with(16384, 64))
    write("image", "jpeg-scrambled-scan.jpg", jpeg_with(scramble=True))
    write("image", "gzip-of-zeros.gz", gzip.compress(bytes(8 << 20), 9, mtime=0))
    # WebP lossless header: 8192 x 8192 and nothing after it.
    bits = (8192 - 1) | ((8192 - 1) << 14)
    vp8l = b"\x2f" + struct.pack("<I", bits) + b"\x00\x00\x00"
    write("image", "webp-claims-8192x8192.webp",
          b"RIFF" + struct.pack("<I", 4 + 8 + len(vp8l)) + b"WEBP" + b"VP8L" + struct.pack("<I", len(vp8l)) + vp8l)
    # TIFF: one strip of 8192 x 8192 RGBA whose data is missing.
    entries = [(256, 3, 1, 8192), (257, 3, 1, 8192), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 2),
               (273, 4, 1, 512), (277, 3, 1, 4), (278, 3, 1, 8192), (279, 4, 1, 8192 * 8192 * 4), (284, 3, 1, 1)]
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        ifd += struct.pack("<HHII", tag, kind, count, value) if kind == 4 else struct.pack("<HHIHH", tag, kind,
                                                                                             count, value, 0)
    ifd += struct.pack("<I", 0)
    tiff = b"II*\x00" + struct.pack("<I", 8) + ifd
    write("image", "tiff-claims-8192x8192.tif", tiff + bytes(528 - len(tiff)))
    dds = read("image", "dxt1-mips.dds")
    dds[0:4] = b"DDSX"
    dds[4:8] = struct.pack("<I", 0)
    write("image", "dds-wrong-magic-and-size.dds", bytes(dds))
    ktx = read("image", "atc-rgb.ktx")
    ktx[5] ^= 0x01  # "KTX 11" becomes "KTX 01": right in all but one byte
    write("image", "ktx-identifier-one-byte-off.ktx", bytes(ktx))
    state, noise = 12345, bytearray()
    for _ in range(40):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        noise.append(state >> 16 & 0xFF)
    write("image", "tga-fallback-40-arbitrary-bytes.tga", bytes(noise))


if __name__ == "__main__":
    fonts()
    sheets()
    property_lists()
    emotion()
    images()
