#!/usr/bin/env python3
"""Draws Morvantel's icon and writes it as the two XPM files beside this script.

The picture: two overlapping sheets of paper, the one behind lettered SPC and the one in front
lettered TAB, with two red curved arrows in the free corners that carry text from one sheet to the
other and back. Each size is drawn on its own pixel grid rather than scaled, because a 16 x 16
picture scaled down from 32 x 32 loses its letters and arrowheads to blur.

Only the sixteen colours of the standard VGA palette are used, plus a transparent background, so
that the icon keeps the look of a classic 4-bit desktop icon. The output is deterministic: running
the script again gives the same bytes, and the committed XPM files are its output.

    python3 res/icons/make_icons.py
"""

import math
import os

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

    def get(self, x, y):
        return self.pixels[y][x]

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def text(self, x, y, word, colour):
        for letter in word:
            for row, bits in enumerate(FONT[letter]):
                for column, bit in enumerate(bits):
                    if bit == "#":
                        self.put(x + column, y + row, colour)
            x += len(FONT[letter][0]) + 1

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


def arrow(canvas, centre, radius, width, start, end, head):
    """A red arc around `centre` from angle `start` to `end` (degrees, y pointing down) with an
    arrowhead at `end`. Pixels are taken by their centres, so the result is crisp at any size."""
    cx, cy = centre
    inner, outer = radius - width / 2, radius + width / 2
    low, high = min(start, end), max(start, end)
    for y in range(canvas.size):
        for x in range(canvas.size):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            distance = math.hypot(dx, dy)
            angle = math.degrees(math.atan2(dy, dx)) % 360
            if inner <= distance <= outer and low <= angle <= high:
                canvas.put(x, y, "red")
    # The head: a triangle whose base straddles the arc's end and whose tip follows the arc on.
    a = math.radians(end)
    tangent = 1 if end > start else -1
    ex, ey = cx + radius * math.cos(a), cy + radius * math.sin(a)
    tx, ty = -math.sin(a) * tangent, math.cos(a) * tangent
    nx, ny = math.cos(a), math.sin(a)
    length, half = head
    corners = [
        (ex + nx * half, ey + ny * half),
        (ex - nx * half, ey - ny * half),
        (ex + tx * length, ey + ty * length),
    ]
    for y in range(canvas.size):
        for x in range(canvas.size):
            if inside((x + 0.5, y + 0.5), corners):
                canvas.put(x, y, "red")


def inside(point, triangle):
    (px, py), signs = point, []
    for i in range(3):
        (ax, ay), (bx, by) = triangle[i], triangle[(i + 1) % 3]
        signs.append((bx - ax) * (py - ay) - (by - ay) * (px - ax))
    return all(s >= -1e-9 for s in signs) or all(s <= 1e-9 for s in signs)


def icon32():
    c = Canvas(32)
    # Behind: the SPC sheet, top left. Its rules are dotted, like spaces made visible.
    sheet(c, 1, 1, 17, 20, 4)
    c.text(3, 4, "SPC", "black")
    text_lines(c, 3, [(11, 0, 11), (13, 4, 7), (15, 4, 9), (17, 0, 7)], "gray", step=2)
    # In front: the TAB sheet, bottom right, with solid rules indented as by tabs.
    sheet(c, 12, 11, 29, 30, 4)
    shadow(c, 12, 11, 29, 30, 4)
    c.text(15, 14, "TAB", "navy")
    text_lines(c, 15, [(21, 0, 12), (23, 4, 8), (25, 4, 6), (27, 0, 10)], "gray")
    # The arrows turn in the two free corners: over the top from SPC to TAB, and round the
    # bottom from TAB back to SPC. Each is the other turned half way round the icon's centre.
    arrow(c, (23.5, 7.0), 4.0, 2.0, 180, 360, (3.5, 3.0))
    arrow(c, (8.5, 25.0), 4.0, 2.0, 0, 180, (3.5, 3.0))
    return c


def icon16():
    c = Canvas(16)
    # The letters do not fit at this size; rules of text hint at them: dotted on the SPC
    # sheet, solid and navy on the TAB sheet.
    sheet(c, 0, 0, 8, 10, 2)
    text_lines(c, 2, [(3, 0, 5), (5, 2, 3)], "gray", step=2)
    sheet(c, 6, 5, 15, 15, 2)
    text_lines(c, 8, [(8, 0, 4), (10, 2, 4), (12, 0, 3)], "navy")
    arrow(c, (11.5, 3.5), 2.2, 1.2, 180, 360, (2.0, 1.8))
    arrow(c, (4.5, 12.5), 2.2, 1.2, 0, 180, (2.0, 1.8))
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for canvas, name in ((icon32(), "morvantel_32"), (icon16(), "morvantel_16")):
        path = os.path.join(here, name.replace("_", "-") + ".xpm")
        with open(path, "w", encoding="ascii", newline="\n") as out:
            out.write(canvas.to_xpm(name))


if __name__ == "__main__":
    main()
