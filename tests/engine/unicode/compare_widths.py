#!/usr/bin/env python3
"""Compares the engine's character widths with two other sources of display widths.

    compare_widths.py WIDTH_DUMP UNICODE_DATA_DIR

WIDTH_DUMP is the program that prints the engine's widths. Two sources are compared:

* Python's unicodedata, through the same rules the engine's table is made by (W and F: 2; Mn,
  Me and Cf but U+00AD: 0; A: 1, or 2 in the CJK model; everything else: 1). The two must agree
  on every assigned code point, except those that Python's older or newer Unicode data does not
  share with the engine's: characters assigned between the two versions (from DerivedAge.txt).
  Unassigned code points are left out: Python gives each of them the width class F, where
  Unicode gives them N, or W in the blocks and planes kept for ideographs; the engine follows
  Unicode, so that an ideograph newer than the data still counts two columns.

* The C library's wcwidth in the C.UTF-8 locale, which counts ambiguous characters as one
  column, like the utf-8 model. It differs from the rules in a few known ways, each of which the
  rules decide on purpose; any other difference fails the test:
    - controls (Cc): wcwidth says -1, "not printable". The converter must move the column by
      something for every byte it copies, and counts them as one column, as the byte model does,
      so that ASCII text converts the same in every model.
    - Hangul jamo vowels and final consonants (U+1160..U+11FF, U+D7B0..U+D7FF): wcwidth says 0,
      since a terminal may join them to the consonant before into one syllable. They are letters
      (Lo) of one column in the data, the rules count them so, and Korean text is written with
      precomposed syllables in practice.
    - unassigned code points: wcwidth says -1; the rules give Unicode's default width (2 in the
      blocks reserved for ideographs, 1 elsewhere), so a character newer than the data still
      counts sensibly.
    - characters assigned in a Unicode version that only one side has, as above.
    - the line and paragraph separators U+2028 and U+2029: wcwidth says -1. Only LF ends a line
      for the converter; these are ordinary text, which takes a column like any other.
    - characters that the C library widens against their East Asian Width: the circled numbers
      on black squares U+3248..U+324F (A, so two columns in the CJK model all the same) and the
      Yijing hexagram symbols U+4DC0..U+4DFF (N). The rules take the width from the Unicode data
      alone, as the terminals that read East Asian Width do, with no ranges typed in by hand.
    - prepended concatenation marks such as U+0600..U+0605 ARABIC NUMBER SIGN: format
      characters (Cf) that the rules count as zero; wcwidth counts them as the one column they
      take in front of the digits they govern. The rules stay with the category, which they use
      for every other format character.
  It prints how many code points fall into each kind.
"""

import ctypes
import ctypes.util
import subprocess
import sys
import unicodedata

LAST = 0x10FFFF


def engine_widths(dump):
    lines = subprocess.run([dump], check=True, capture_output=True, text=True).stdout.splitlines()
    version = lines[0].split()[1]
    narrow, cjk = {}, {}
    for line in lines[1:]:
        first, last, w, c = line.split()
        for code_point in range(int(first, 16), int(last, 16) + 1):
            narrow[code_point] = int(w)
            cjk[code_point] = int(c)
    return version, narrow, cjk


def ages(data_dir):
    """The Unicode version in which each assigned code point was assigned, as a tuple."""
    result = {}
    with open(f"{data_dir}/DerivedAge.txt", encoding="utf-8") as f:
        for line in f:
            data = line.split("#", 1)[0].strip()
            if not data:
                continue
            field, age = (part.strip() for part in data.split(";"))
            first, _, last = field.partition("..")
            age_tuple = tuple(int(part) for part in age.split("."))
            for code_point in range(int(first, 16), int(last or first, 16) + 1):
                result[code_point] = age_tuple
    return result


def version_tuple(text):
    return tuple(int(part) for part in text.split(".")[:2])


def python_width(code_point, ambiguous):
    character = chr(code_point)
    if unicodedata.category(character) in ("Mn", "Me", "Cf") and code_point != 0xAD:
        return 0
    east_asian = unicodedata.east_asian_width(character)
    if east_asian in ("W", "F"):
        return 2
    return ambiguous if east_asian == "A" else 1


def main():
    dump, data_dir = sys.argv[1], sys.argv[2]
    version, narrow, cjk = engine_widths(dump)
    age = ages(data_dir)
    ours, python = version_tuple(version), version_tuple(unicodedata.unidata_version)
    older, newer = min(ours, python), max(ours, python)

    def between_versions(code_point):
        # Assigned in the newer of the two versions but not in the older one.
        return older < age.get(code_point, (0, 0))[:2] <= newer

    failures = []
    skipped = 0
    for code_point, width in narrow.items():
        if between_versions(code_point) or unicodedata.category(chr(code_point)) == "Cn":
            skipped += 1
            continue
        expected = (python_width(code_point, 1), python_width(code_point, 2))
        if (width, cjk[code_point]) != expected:
            failures.append(
                f"U+{code_point:04X}: engine {width}/{cjk[code_point]}, Python {expected[0]}/"
                f"{expected[1]}"
            )
    print(
        f"Python's unicodedata {unicodedata.unidata_version} against the engine's {version}: "
        f"{len(narrow) - skipped} code points compared, {skipped} unassigned in Python's data "
        f"or assigned between the versions left out, {len(failures)} differ"
    )

    libc = ctypes.CDLL(ctypes.util.find_library("c"))
    libc.setlocale.restype = ctypes.c_char_p
    if libc.setlocale(6, b"C.UTF-8") is None:  # 6 is LC_ALL in glibc
        print("no C.UTF-8 locale: the C library's wcwidth is not compared")
    else:
        libc.wcwidth.argtypes = [ctypes.c_wchar]
        kinds = {}
        for code_point, width in narrow.items():
            theirs = libc.wcwidth(chr(code_point))
            if theirs == width:
                continue
            category = unicodedata.category(chr(code_point))
            if category == "Cc":
                kind = "controls"
            elif 0x1160 <= code_point <= 0x11FF or 0xD7B0 <= code_point <= 0xD7FF:
                kind = "Hangul jamo vowels and final consonants"
            elif code_point not in age:
                kind = "unassigned"
            elif between_versions(code_point) or category == "Cn":
                kind = "assigned in another Unicode version"
            elif category == "Cf" and width == 0 and theirs == 1:
                kind = "format characters that wcwidth shows"
            elif category in ("Zl", "Zp") and theirs == -1:
                kind = "line and paragraph separators"
            elif (
                width == 1
                and theirs == 2
                and unicodedata.east_asian_width(chr(code_point)) in ("A", "N")
            ):
                kind = "widened by the C library against their East Asian Width"
            else:
                kind = "unexplained"
                failures.append(f"U+{code_point:04X}: engine {width}, wcwidth {theirs}")
            kinds[kind] = kinds.get(kind, 0) + 1
        print("the C library's wcwidth in C.UTF-8 against the utf-8 model:")
        for kind, count in sorted(kinds.items()):
            print(f"  {count:7} {kind}")

    for failure in failures[:50]:
        print(failure)
    if failures:
        print(f"{len(failures)} code points differ")
        sys.exit(1)


if __name__ == "__main__":
    main()
