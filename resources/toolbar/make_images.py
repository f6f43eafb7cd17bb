#!/usr/bin/env python3
"""Draws the seven 16x16 toolbar images (run it again after changing a picture).

Each scheme image shows the scheme's name in a small pixel font under one
coloured block per argument, coloured as the window colours the argument's
fields: blue-grey for the outer arguments (AA, BB), yellow for the inner ones
(A, B). The table image is a small grid with its node row and node column in
those colours and the picked cell framed. The About image is the usual round
"i" sign.
"""
import struct
import zlib
from pathlib import Path

GLYPHS = {
    "0": [".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."],
    "1": ["..#.", ".##.", "#.#.", "..#.", "..#.", "..#.", ".###"],
    "2": [".##.", "#..#", "...#", "..#.", ".#..", "#...", "####"],
    "-": ["...", "...", "...", "###", "...", "...", "..."],
}
INK = (0x1F, 0x2F, 0x4F, 255)
INNER = (0xE0, 0xA8, 0x00, 255)   # yellow: A, B
OUTER = (0x4A, 0x74, 0xB8, 255)   # blue-grey: AA, BB
CLEAR = (0, 0, 0, 0)

# One row per scheme: its name and its arguments from the outer to the inner
# ones, as the panels lay them out ("o" outer, "i" inner). The image of 2-2 is
# inter22.png, the name without the dash.
SCHEMES = [
    ("1-0", "i"),
    ("1-1", "ii"),
    ("2-0", "oi"),
    ("2-1", "ioi"),
    ("2-2", "oioi"),
]


def blank():
    return [[CLEAR] * 16 for _ in range(16)]


def scheme_image(label, kinds):
    img = blank()
    # One solid block of 3x5 pixels per argument, 1 pixel apart.
    width = 4 * len(kinds) - 1
    x0 = (16 - width) // 2
    for n, kind in enumerate(kinds):
        left = x0 + 4 * n
        for y in range(1, 6):
            for x in range(left, left + 3):
                img[y][x] = OUTER if kind == "o" else INNER
    # The name, 7 pixels high, 1 pixel between characters.
    glyphs = [GLYPHS[c] for c in label]
    total = sum(len(g[0]) for g in glyphs) + len(glyphs) - 1
    x = (16 - total) // 2
    for g in glyphs:
        for dy, row in enumerate(g):
            for dx, c in enumerate(row):
                if c == "#":
                    img[8 + dy][x + dx] = INK
        x += len(g[0]) + 1
    return img


def table_image():
    img = blank()
    white = (255, 255, 255, 255)
    picked = (0xC0, 0x20, 0x20, 255)
    # A grid of 3x3 cells, 3x3 pixels inside, lines 1 pixel wide at 1, 5, 9
    # and 13: the top row holds the B nodes, the left column the A nodes (in
    # the inner arguments' yellow), the rest values.
    lines = (1, 5, 9, 13)
    for y in range(1, 14):
        for x in range(1, 14):
            if y in lines or x in lines:
                img[y][x] = INK
                continue
            row, col = (y - 2) // 4, (x - 2) // 4
            img[y][x] = INNER if (row == 0) != (col == 0) else white
    # The picked cell, the lower right value, framed in red.
    for i in range(9, 14):
        for y, x in ((9, i), (13, i), (i, 9), (i, 13)):
            img[y][x] = picked
    return img


def about_image():
    img = blank()
    blue = (0x2A, 0x5C, 0xAA, 255)
    rim = (0x1A, 0x3E, 0x78, 255)
    white = (255, 255, 255, 255)
    for y in range(16):
        for x in range(16):
            d2 = (x - 7.5) ** 2 + (y - 7.5) ** 2
            if d2 <= 7.6 ** 2:
                img[y][x] = rim if d2 > 6.6 ** 2 else blue
    for y, x0, x1 in [(3, 7, 8), (4, 7, 8), (6, 6, 8), (7, 7, 8), (8, 7, 8), (9, 7, 8),
                      (10, 7, 8), (11, 6, 9)]:
        for x in range(x0, x1 + 1):
            img[y][x] = white
    return img


def write_png(path, img):
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in img)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    Path(path).write_bytes(png)


if __name__ == "__main__":
    here = Path(__file__).resolve().parent
    for label, kinds in SCHEMES:
        write_png(here / f"inter{label.replace('-', '')}.png", scheme_image(label, kinds))
    write_png(here / "table.png", table_image())
    write_png(here / "about.png", about_image())
