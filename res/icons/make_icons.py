#!/usr/bin/env python3
"""Draws Morvantel's icon and writes it as the two XPM files, the Windows icon file, the PNG files
and the SVG file beside this script.

The picture: two overlapping sheets of paper, the one behind lettered SPC and the one in front
lettered TAB, with two red curved arrows in the free corners that carry text from one sheet to the
other and back. The two small sizes are each drawn on their own pixel grid rather than scaled,
because a 16 x 16 picture scaled down from 32 x 32 loses its letters and arrowheads to blur.

Only the sixteen colours of the standard VGA palette are used, plus a transparent background, so
that the icon keeps the look of a classic 4-bit desktop icon. The Linux desktop reads the XPM
files; Windows reads morvantel.ico, which holds the same two pictures as 4-bit images with the
VGA palette and a transparency mask. Software centres and current desktops want larger pictures:
the PNG files of 64, 128 and 256 pixels enlarge the 32-pixel drawing by whole numbers, each of its
pixels a square block, so it stays sharp; the 48-pixel one averages it over areas of one and a half
pixels, the nearest the grid allows without uneven blocks. The SVG file draws the 32-pixel grid as
squares, which keeps the same look at any size.

The output is deterministic: running the script again gives the same bytes, and the committed
files are its output. A directory given as the argument receives the files instead, which lets a
test compare a fresh run with the committed ones.

    python3 res/icons/make_icons.py [OUTPUT_DIRECTORY]
"""

import os
import struct
import sys
import zlib

# The sixteen VGA colours in their usual order, with the XPM character that stands for each.
# A space stands for the transparent background.
PALETTE = {
    "black": ("#000000", "k"),
    "maroon": ("#800000", "m"),
    "green": ("#008000", "g"),
    "olive": ("#808000", "o"),
    "navy": ("#000080", "n"),
    "purple": ("#800080", "p"),
    "teal": ("#008080", "t"),
    "silver": ("#C0C0C0", "s"),
    "gray": ("#808080", "d"),
    "red": ("#FF0000", "r"),
    "lime": ("#00FF00", "l"),
    "yellow": ("#FFFF00", "y"),
    "blue": ("#0000FF", "b"),
    "fuchsia": ("#FF00FF", "f"),
    "aqua": ("#00FFFF", "a"),
    "white": ("#FFFFFF", "w"),
}
TRANSPARENT = " "

# A 3 x 5 pixel font, just the six letters the icon needs.
FONT = {
    "S": [".##", "#..", ".#.", "..#", "##."],
    "P": ["##.", "#.#", "##.", "#..", "#.."],
    "C": [".##", "#..", "#..", "#..", ".##"],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "B": ["##.", "#.#", "##.", "#.#", "##."],
}


class Canvas:
    def __init__(self, size):
        self.size = size
        self.pixels = [[TRANSPARENT] * size for _ in range(size)]

    def put(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.pixels[y][x] = PALETTE[colour][1]

    def text(self, x, y, word, colour):
        for letter in word:
            for row, bits in enumerate(FONT[letter]):
                for column, bit in enumerate(bits):
                    if bit == "#":
                        self.put(x + column, y + row, colour)
            x += len(FONT[letter][0]) + 1

    def sprite(self, x, y, rows, colour):
        for dy, row in enumerate(rows):
            for dx, bit in enumerate(row):
                if bit != ".":
                    self.put(x + dx, y + dy, colour)

    def to_xpm(self, name):
        used = sorted({c for row in self.pixels for c in row})
        by_char = {char: rgb for rgb, char in PALETTE.values()}
        lines = ["/* XPM */", f"static const char* {name}[] = {{"]
        lines.append(f'"{self.size} {self.size} {len(used)} 1",')
        for char in used:
            value = "None" if char == TRANSPARENT else by_char[char]
            lines.append(f'"{char} c {value}",')
        rows = [f'"{"".join(row)}"' for row in self.pixels]
        lines.append(",\n".join(rows))
        lines.append("};")
        return "\n".join(lines) + "\n"

    def to_ico_image(self):
        """The picture as one image of an ICO file: a BITMAPINFOHEADER, the sixteen VGA colours,
        the colour indices at four bits a pixel, then the one-bit transparency mask. Both bitmaps
        run from the bottom row up and pad each row to four bytes, as Windows bitmaps do, and the
        header gives twice the height because it counts the mask's rows as well. A transparent
        pixel has the mask bit set and colour index 0 (black), so that it leaves the screen as it
        is under both the AND and the XOR step of drawing."""
        index_of = {char: i for i, (_, char) in enumerate(PALETTE.values())}
        colour_row = (self.size * 4 + 31) // 32 * 4
        mask_row = (self.size + 31) // 32 * 4
        colours = bytearray()
        mask = bytearray()
        for row in reversed(self.pixels):
            nibbles = [0 if c == TRANSPARENT else index_of[c] for c in row]
            packed = bytes(nibbles[x] << 4 | nibbles[x + 1] for x in range(0, self.size, 2))
            colours += packed.ljust(colour_row, b"\0")
            bits = 0
            for c in row:
                bits = bits << 1 | (c == TRANSPARENT)
            mask += bits.to_bytes(self.size // 8, "big").ljust(mask_row, b"\0")
        palette = b"".join(
            bytes((int(rgb[5:7], 16), int(rgb[3:5], 16), int(rgb[1:3], 16), 0))
            for rgb, _ in PALETTE.values())
        header = struct.pack("<IiiHHIIiiII", 40, self.size, 2 * self.size, 1, 4, 0,
                             len(colours) + len(mask), 0, 0, 0, 0)
        return header + palette + bytes(colours) + bytes(mask)


def to_ico(canvases):
    """An ICO file holding one 16-colour image for each canvas, in the order given."""
    images = [canvas.to_ico_image() for canvas in canvases]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = len(out) + 16 * len(images)
    for canvas, image in zip(canvases, images):
        out += struct.pack("<BBBBHHII", canvas.size, canvas.size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    return bytes(out)


# The sizes of the PNG files, and the drawing each is made from. The hicolor icon theme holds one
# folder per size.
PNG_SIZES = (48, 64, 128, 256)


def rgba(canvas):
    """The picture as rows of (red, green, blue, alpha), the background fully transparent."""
    by_char = {char: rgb for rgb, char in PALETTE.values()}
    out = []
    for row in canvas.pixels:
        line = []
        for c in row:
            if c == TRANSPARENT:
                line.append((0, 0, 0, 0))
            else:
                rgb = by_char[c]
                line.append((int(rgb[1:3], 16), int(rgb[3:5], 16), int(rgb[5:7], 16), 255))
        out.append(line)
    return out


def resample(pixels, size):
    """The picture at `size` pixels a side, each new pixel the average of the area of the old
    picture that it covers. For a whole multiple that area lies in one old pixel, so the picture
    is enlarged into sharp blocks; otherwise the colours at a block's edge are mixed by the share
    of each. Colours are weighted by their opacity, so a transparent neighbour adds no dark
    fringe."""
    old = len(pixels)
    out = []
    for y in range(size):
        line = []
        # The new pixel covers [y0, y1) of the old grid, in units of one old pixel.
        y0, y1 = y * old / size, (y + 1) * old / size
        for x in range(size):
            x0, x1 = x * old / size, (x + 1) * old / size
            totals = [0.0, 0.0, 0.0, 0.0]
            for oy in range(int(y0), min(old, int(-(-y1 // 1)))):
                wy = min(y1, oy + 1) - max(y0, oy)
                for ox in range(int(x0), min(old, int(-(-x1 // 1)))):
                    weight = wy * (min(x1, ox + 1) - max(x0, ox))
                    r, g, b, a = pixels[oy][ox]
                    totals[0] += r * a * weight
                    totals[1] += g * a * weight
                    totals[2] += b * a * weight
                    totals[3] += a * weight
            area = (x1 - x0) * (y1 - y0)
            alpha = totals[3] / area
            if alpha == 0:
                line.append((0, 0, 0, 0))
            else:
                line.append(tuple(round(t / totals[3]) for t in totals[:3]) + (round(alpha),))
        out.append(line)
    return out


def to_png(pixels):
    """A PNG file of 8-bit RGBA pixels, without a time or any other chunk that would change from
    one run to the next."""
    size = len(pixels)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def to_svg(canvas):
    """The picture as an SVG file: each run of pixels of one colour in a row is one rectangle of
    the grid, drawn without smoothing so that neighbouring squares meet without seams."""
    by_char = {char: rgb for rgb, char in PALETTE.values()}
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             f'<svg xmlns="http://www.w3.org/2000/svg" width="{canvas.size}" '
             f'height="{canvas.size}" viewBox="0 0 {canvas.size} {canvas.size}" '
             'shape-rendering="crispEdges">']
    for y, row in enumerate(canvas.pixels):
        x = 0
        while x < canvas.size:
            c = row[x]
            end = x
            while end < canvas.size and row[end] == c:
                end += 1
            if c != TRANSPARENT:
                lines.append(f'<rect x="{x}" y="{y}" width="{end - x}" height="1" '
                             f'fill="{by_char[c]}"/>')
            x = end
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def sheet(canvas, x0, y0, x1, y1, fold):
    """A sheet of paper with a black outline and its top right corner folded down by `fold`
    pixels. Only pixels of the sheet itself are drawn, so a sheet laid over another hides it
    exactly where paper would."""
    corner = x1 - fold
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            i = y - y0
            if i < fold and x - corner > i:
                continue  # cut away by the fold
            edge = x in (x0, x1) or y in (y0, y1)
            in_flap = x >= corner and i <= fold
            if in_flap:
                diagonal = x - corner == i
                flap_edge = x == corner or i == fold
                canvas.put(x, y, "black" if diagonal or flap_edge else "silver")
            else:
                canvas.put(x, y, "black" if edge else "white")


def shadow(canvas, x0, y0, x1, y1, fold):
    """A one-pixel grey shadow along the bottom and right edges of a sheet."""
    for x in range(x0 + 1, x1 + 2):
        canvas.put(x, y1 + 1, "gray")
    for y in range(y0 + fold + 1, y1 + 2):
        canvas.put(x1 + 1, y, "gray")


def text_lines(canvas, x, rows, colour, step=1):
    """Short rules standing for lines of text, each given as (y, indent, length); `step` 2 gives
    dotted rules."""
    for y, indent, length in rows:
        for column in range(indent, indent + length, step):
            canvas.put(x + column, y, colour)


# The arrows are drawn by hand, the one that goes over the top from SPC to TAB; the other is the
# same turned half way round. Arcs computed at this size came out without clear heads.
ARROW_32 = [
    "...rrrrr.....",
    ".rrrrrrrrr...",
    "rrr.....rrr..",
    "rr.......rr..",
    "rr.......rr..",
    "rr...rrrrrrrr",
    "rr....rrrrrr.",
    ".......rrrr..",
    "........rr...",
]


def turned(rows):
    """A sprite turned half way round."""
    return [row[::-1] for row in reversed(rows)]


def icon32():
    c = Canvas(32)
    # Behind: the SPC sheet, top left. Its rules are dotted, like spaces made visible.
    sheet(c, 1, 1, 18, 20, 4)
    c.text(3, 4, "SPC", "black")
    text_lines(c, 3, [(11, 0, 9), (13, 4, 7), (15, 4, 5), (17, 0, 9)], "gray", step=2)
    # In front: the TAB sheet, bottom right, with solid rules indented as by tabs. It lies where
    # the SPC sheet would lie turned half way round the icon's centre.
    sheet(c, 13, 11, 30, 30, 4)
    shadow(c, 13, 11, 30, 30, 4)
    c.text(15, 14, "TAB", "navy")
    text_lines(c, 15, [(21, 0, 12), (23, 4, 9), (25, 4, 6), (27, 0, 10)], "gray")
    # The arrows turn in the two free corners: over the top from SPC to TAB, and round the
    # bottom from TAB back to SPC.
    c.sprite(19, 2, ARROW_32, "red")
    c.sprite(0, 21, turned(ARROW_32), "red")
    return c


ARROW_16 = [
    "..rr..",
    ".r..r.",
    "r...r.",
    "r..rrr",
    "....r.",
]


def icon16():
    c = Canvas(16)
    # The letters do not fit at this size; rules of text hint at them: dotted on the SPC
    # sheet, solid and navy on the TAB sheet.
    sheet(c, 0, 0, 8, 9, 2)
    text_lines(c, 2, [(3, 0, 3), (5, 2, 3), (7, 0, 3)], "gray", step=2)
    sheet(c, 7, 6, 15, 15, 2)
    text_lines(c, 9, [(9, 0, 4), (11, 2, 3), (13, 0, 3)], "navy")
    c.sprite(9, 1, ARROW_16, "red")
    c.sprite(1, 10, turned(ARROW_16), "red")
    return c


def main():
    here = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    canvases = (icon32(), icon16())
    for canvas, name in zip(canvases, ("morvantel_32", "morvantel_16")):
        path = os.path.join(here, name.replace("_", "-") + ".xpm")
        with open(path, "w", encoding="ascii", newline="\n") as out:
            out.write(canvas.to_xpm(name))
    with open(os.path.join(here, "morvantel.ico"), "wb") as out:
        out.write(to_ico(canvases))
    large = rgba(canvases[0])
    for size in PNG_SIZES:
        with open(os.path.join(here, f"morvantel-{size}.png"), "wb") as out:
            out.write(to_png(resample(large, size)))
    with open(os.path.join(here, "morvantel.svg"), "w", encoding="ascii", newline="\n") as out:
        out.write(to_svg(canvases[0]))


if __name__ == "__main__":
    main()
