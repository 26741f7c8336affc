#!/usr/bin/env python3
"""Draws the program's own small icons (tool bar fallbacks and tree images)
into data/icons and data/treeimages.  Run it on purpose after changing a
drawing; the PNG files are kept in the repository."""
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")

FONT = {  # 3x5 digits
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"], "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "111"],
    "#": ["101", "111", "101", "111", "101"], "?": ["111", "001", "011", "000", "010"],
    "H": ["101", "101", "111", "101", "101"], "R": ["110", "101", "110", "101", "101"],
    "C": ["111", "100", "100", "100", "111"], "I": ["111", "010", "010", "010", "111"],
}


class Img:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0)] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, fill=None, line=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge and line:
                    self.set(x, y, line)
                elif fill:
                    self.set(x, y, fill)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.set(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1 + 1):
            self.set(x, y, c)

    def text(self, s, x, y, c, scale=1):
        for ch in s:
            for r, row in enumerate(FONT[ch]):
                for k, bit in enumerate(row):
                    if bit == "1":
                        self.rect(x + k * scale, y + r * scale, x + k * scale + scale - 1,
                                  y + r * scale + scale - 1, fill=c)
            x += 4 * scale

    def save(self, path):
        raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in self.px)

        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(
                ">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


BLACK = (40, 40, 40, 255)
WHITE = (255, 255, 255, 255)
PAPER = (250, 250, 240, 255)
BLUE = (40, 90, 190, 255)
GREEN = (40, 150, 60, 255)
RED = (200, 50, 40, 255)
YELLOW = (240, 200, 40, 255)
GREY = (130, 130, 130, 255)
PURPLE = (130, 60, 170, 255)


def page(img, x0=3, y0=1, x1=12, y1=14):
    img.rect(x0, y0, x1, y1, fill=PAPER, line=BLACK)
    for y in range(y0 + 3, y1 - 1, 2):
        img.hline(x0 + 2, x1 - 2, y, GREY)


def icon(name, draw):
    img = Img(16, 16)
    draw(img)
    img.save(os.path.join(ROOT, "icons", name + ".png"))


def arrow_down(img, x, y, c):
    img.vline(x, y, y + 4, c)
    for d in range(1, 3):
        img.set(x - d, y + 4 - d, c)
        img.set(x + d, y + 4 - d, c)


icon("import", lambda i: (page(i, 5, 4, 14, 15), arrow_down(i, 3, 0, GREEN), i.vline(2, 0, 4, GREEN)))
icon("save-all", lambda i: (i.rect(0, 0, 10, 10, fill=BLUE, line=BLACK), i.rect(5, 5, 15, 15, fill=BLUE, line=BLACK),
                            i.rect(8, 6, 12, 9, fill=WHITE), i.rect(3, 1, 7, 3, fill=WHITE)))
icon("generate", lambda i: (page(i, 1, 1, 10, 14), i.rect(8, 8, 15, 15, fill=YELLOW, line=BLACK),
                            i.text("H", 10, 9, BLACK)))
icon("export-html", lambda i: (page(i, 1, 1, 11, 14), i.rect(7, 7, 15, 15, fill=BLUE, line=BLACK),
                               i.hline(9, 13, 11, WHITE), i.vline(11, 9, 13, WHITE)))
icon("report", lambda i: (page(i), i.rect(5, 9, 6, 12, fill=GREEN), i.rect(8, 6, 9, 12, fill=BLUE),
                          i.rect(10, 10, 11, 12, fill=RED)))
icon("topic-id-map", lambda i: (page(i, 1, 1, 14, 14), i.text("#", 3, 4, PURPLE, 2)))
icon("view-help", lambda i: (i.rect(1, 1, 14, 14, fill=YELLOW, line=BLACK), i.text("?", 3, 3, BLACK, 2)))
icon("add-class", lambda i: (i.rect(1, 3, 10, 12, fill=PAPER, line=BLACK), i.text("C", 3, 5, BLUE),
                             i.hline(9, 15, 12, GREEN), i.vline(12, 9, 15, GREEN)))
def link(i):
    for k, (x, y) in enumerate(((1, 8), (7, 2))):
        i.rect(x, y, x + 7, y + 5, line=BLUE)
        i.rect(x + 1, y + 1, x + 6, y + 4, line=BLUE)
    i.hline(6, 9, 8, WHITE)


icon("link", link)
icon("options", lambda i: (i.rect(1, 1, 14, 14, fill=PAPER, line=BLACK),
                           [i.hline(3, 12, y, GREY) for y in (4, 8, 12)],
                           [i.rect(x, y - 1, x + 1, y + 1, fill=BLUE) for x, y in ((9, 4), (5, 8), (10, 12))]))

# Tree images: the bookmark glyphs (image numbers 1..10: bookmark 0..9) and
# the state images (8 pixels wide) of the protection flags.
for n in range(10):
    img = Img(16, 16)
    img.rect(2, 1, 13, 14, fill=(255, 236, 140, 255), line=(150, 110, 0, 255))
    img.text(str(n), 5, 3, BLACK, 2)
    img.save(os.path.join(ROOT, "treeimages", "glyph%d.png" % (n + 1)))

STATES = {  # index: the colours, top to bottom
    1: [(YELLOW,)],            # protected
    2: [(GREY,), (YELLOW,)],   # read-only and protected
    3: [(GREEN,)],             # published
    4: [(GREY,), (GREEN,)],    # read-only and published
    5: [(GREY,)],              # read-only
    6: [(RED,)],               # private
}
for index, parts in STATES.items():
    img = Img(8, 16)
    if len(parts) == 1:
        img.rect(1, 4, 6, 11, fill=parts[0][0], line=BLACK)
    else:
        img.rect(1, 2, 6, 7, fill=parts[0][0], line=BLACK)
        img.rect(1, 8, 6, 13, fill=parts[1][0], line=BLACK)
    img.save(os.path.join(ROOT, "treeimages", "state%d.png" % index))
