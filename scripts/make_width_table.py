#!/usr/bin/env python3
"""Writes engine/unicode/CharacterWidthTable.h, the display widths of all code points, from the Unicode
Character Database files that Debian's package unicode-data installs.

    scripts/make_width_table.py [--data DIR] [--output FILE] [--check]

The table is generated once and checked in beside this script, not made at build time: every
build then counts the same columns, whichever Unicode data its machine has or whether it has any
(a Windows build has none), and a move to a newer Unicode version is a commit whose table diff
shows exactly which characters changed width. A test runs this script with --check, which
compares what it would write with the table and fails on any difference, so that nobody edits the
table by hand; when the machine's data is of another Unicode version than the table, it exits
with 77, which the test takes as skipped.

Every code point falls into one of four classes:
  zero       general category Mn, Me or Cf, except U+00AD SOFT HYPHEN, which is shown as a
             hyphen: marks and format characters take no column of their own
  wide       East Asian Width W or F: two columns
  ambiguous  East Asian Width A: one column, or two where the text is meant for a Japanese
             terminal or editor
  narrow     everything else: one column
A mark comes first even where it is also W or A (the combining kana sound marks, the combining
accents): it is drawn onto the character before it and moves the column no further.
"""

import argparse
import os
import re
import sys

NARROW, ZERO, WIDE, AMBIGUOUS = 0, 1, 2, 3
CLASS_NAMES = ["Narrow", "Zero", "Wide", "Ambiguous"]
LAST_CODE_POINT = 0x10FFFF
ZERO_CATEGORIES = {"Mn", "Me", "Cf"}
# Shown as a hyphen where a line breaks after it, and by most terminals everywhere.
SOFT_HYPHEN = 0xAD


def parse_range(field):
    first, _, last = field.strip().partition("..")
    return int(first, 16), int(last or first, 16)


def read_east_asian_width(path):
    """Returns the file's Unicode version and a list of the East Asian Width of every code point."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    match = re.match(r"#\s*EastAsianWidth-(\d+\.\d+\.\d+)\.txt", lines[0])
    if not match:
        sys.exit(f"{path}: the first line does not name the Unicode version")
    version = match.group(1)
    widths = ["N"] * (LAST_CODE_POINT + 1)

    # Code points that the data lines do not list take a default. Newer files state the defaults
    # as "@missing" lines; older ones list the blocks whose unassigned code points default to W in
    # the header comment. Both are read from the file, broadest first, so that a block's default
    # overrides the one for all code points.
    defaults = []
    in_wide_defaults = False
    for line in lines:
        if not line.startswith("#"):
            break
        missing = re.match(r"#\s*@missing:\s*([0-9A-F.]+)\s*;\s*(\w+)", line)
        if missing:
            defaults.append((parse_range(missing.group(1)), missing.group(2)))
            continue
        if re.search(r'default to "W"', line):
            in_wide_defaults = True
            continue
        block = re.search(r"U\+([0-9A-F]+)\.\.U\+([0-9A-F]+)", line)
        if in_wide_defaults and block:
            defaults.append(((int(block.group(1), 16), int(block.group(2), 16)), "W"))
        elif line.strip() == "#":
            in_wide_defaults = False
    defaults.sort(key=lambda d: -(d[0][1] - d[0][0]))
    for (first, last), value in defaults:
        widths[first : last + 1] = [value] * (last - first + 1)
    if not any(value == "W" for _, value in defaults):
        sys.exit(f"{path}: found no default for the unassigned ideographs")

    for line in lines:
        data = line.split("#", 1)[0].strip()
        if not data:
            continue
        field, value = (part.strip() for part in data.split(";"))
        first, last = parse_range(field)
        widths[first : last + 1] = [value] * (last - first + 1)
    return version, widths


def read_categories(path):
    """Returns the general category of every code point ("Cn" where unassigned)."""
    categories = ["Cn"] * (LAST_CODE_POINT + 1)
    range_start = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            code_point, name, category = int(fields[0], 16), fields[1], fields[2]
            if name.endswith(", First>"):
                range_start = code_point
                continue
            if name.endswith(", Last>"):
                categories[range_start : code_point + 1] = [category] * (
                    code_point + 1 - range_start
                )
                continue
            categories[code_point] = category
    return categories


def classify(widths, categories):
    classes = []
    for code_point in range(LAST_CODE_POINT + 1):
        if categories[code_point] in ZERO_CATEGORIES and code_point != SOFT_HYPHEN:
            classes.append(ZERO)
        elif widths[code_point] in ("W", "F"):
            classes.append(WIDE)
        elif widths[code_point] == "A":
            classes.append(AMBIGUOUS)
        else:
            classes.append(NARROW)
    return classes


def render(version, classes):
    # Each entry is the first code point of a stretch of one class, shifted left by two, with the
    # class in the low two bits; the stretch lasts until the next entry.
    starts = [
        code_point
        for code_point in range(LAST_CODE_POINT + 1)
        if code_point == 0 or classes[code_point] != classes[code_point - 1]
    ]
    entries = [f"0x{(start << 2) | classes[start]:07X}" for start in starts]
    rows = []
    for i in range(0, len(entries), 8):
        rows.append("    " + ", ".join(entries[i : i + 8]) + ",")
    return f"""\
// Generated by scripts/make_width_table.py from EastAsianWidth.txt and UnicodeData.txt of
// Unicode {version}. Do not edit; run the script again to move to newer data.
//
// The width class of every code point, as stretches of code points: each entry is the first code
// point of a stretch shifted left by two bits, with its class (WidthClass) in the low two bits;
// a stretch lasts until the next entry begins. The entries are sorted.
#pragma once

#include <cstdint>
#include <string_view>

namespace morvantel::widthtable {{

enum class WidthClass : std::uint32_t {{ {", ".join(f"{name} = {i}" for i, name in enumerate(CLASS_NAMES))} }};

inline constexpr std::string_view kUnicodeVersion = "{version}";

inline constexpr std::uint32_t kStretches[] = {{
{chr(10).join(rows)}
}};

}}  // namespace morvantel::widthtable
"""


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", default="/usr/share/unicode")
    parser.add_argument("--output", default=os.path.join(root, "engine", "unicode", "CharacterWidthTable.h"))
    parser.add_argument(
        "--check", action="store_true", help="compare with FILE instead of writing it"
    )
    args = parser.parse_args()
    version, widths = read_east_asian_width(os.path.join(args.data, "EastAsianWidth.txt"))
    categories = read_categories(os.path.join(args.data, "UnicodeData.txt"))
    text = render(version, classify(widths, categories))
    if args.check:
        with open(args.output, encoding="utf-8") as f:
            table = f.read()
        table_version = re.search(r'kUnicodeVersion = "([^"]+)"', table).group(1)
        if table_version != version:
            print(f"the data is of Unicode {version}, the table of {table_version}: not compared")
            sys.exit(77)
        if table != text:
            sys.exit(f"{args.output} is not what {os.path.basename(__file__)} makes of the data")
        print(f"{args.output} is up to date with Unicode {version}")
        return
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
