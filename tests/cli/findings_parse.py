#!/usr/bin/env python3
"""What `morvantel-cli --check --output-format=gcc|github|json` prints, read back by the readers
those formats are made for: each JSON line by Python's json module, each gcc line by the regular
expression that editors match compiler messages with, each GitHub line by the workflow-command
grammar (::command key=value,key=value::data, with %25 %0D %0A escaped everywhere and %3A %2C in
values). On random texts and options, the records read back name exactly the lines in which the
file and what `--in-place` writes of it differ, with the column of their first differing byte,
and the exit status is 1 exactly where there is one. Names that a format must escape (quotes,
backslashes, "%", ":", ",", a line end, bytes that are not UTF-8) come back as the same bytes.

    findings_parse.py PROGRAM
"""

import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

# A file name, a line and a column from 1, and a message, as Emacs' and Vim's compiler modes read
# "FILE:LINE:COLUMN: message"; the name is taken as long as the rest still matches.
GCC = re.compile(rb"^(?P<file>.+):(?P<line>[1-9][0-9]*):(?P<column>[1-9][0-9]*): (?P<message>.+)$")
# A workflow command: "::", its name, properties after a space, "::", its data.
WORKFLOW = re.compile(rb"^::(?P<command>[a-z-]+)(?: (?P<properties>[^:]*))?::(?P<data>.*)$")


def workflow_unescape(text, in_property):
    pairs = [(b"%0D", b"\r"), (b"%0A", b"\n")]
    if in_property:
        pairs += [(b"%3A", b":"), (b"%2C", b",")]
    for escaped, plain in pairs + [(b"%25", b"%")]:
        text = text.replace(escaped, plain)
    return text


def random_text(rng):
    """Lines of letters and blanks, with both line ends, and a last line that may lack its end."""
    lines = []
    for _ in range(rng.randint(0, 30)):
        words = []
        for _ in range(rng.randint(0, 5)):
            blanks = "".join(rng.choice(" \t") for _ in range(rng.randint(0, 9)))
            words.append(blanks + "".join(rng.choice("ab\u3042") for _ in range(rng.randint(0, 4))))
        lines.append("".join(words).encode() + rng.choice([b"\n", b"\r\n"]))
    if lines and rng.random() < 0.4:
        lines[-1] = lines[-1].rstrip(b"\r\n")
    return b"".join(lines)


def changed_lines(before, after):
    """(line, column) of each line that differs, the lines paired by position, both from 1."""
    found = []
    # Only LF ends a line, as in a diff: a CR stays inside its line.
    old = before.split(b"\n")
    new = after.split(b"\n")
    old = [line + b"\n" for line in old[:-1]] + ([old[-1]] if old[-1] else [])
    new = [line + b"\n" for line in new[:-1]] + ([new[-1]] if new[-1] else [])
    for number in range(max(len(old), len(new))):
        a = old[number] if number < len(old) else b""
        b = new[number] if number < len(new) else b""
        if a != b:
            column = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
            found.append((number + 1, column + 1))
    return found


def read_back(form, output):
    """The records of one format as (file bytes, line, column, message text)."""
    records = []
    lines = output.split(b"\n")
    if lines[-1] != b"":
        raise AssertionError(f"{form}: the output does not end with a line end: {output!r}")
    for line in lines[:-1]:
        if form == "json":
            record = json.loads(line.decode("utf-8"))
            if sorted(record) != ["column", "file", "line", "message"]:
                raise AssertionError(f"json: unexpected keys in {line!r}")
            records.append((record["file"].encode("utf-8", "surrogateescape"), record["line"],
                            record["column"], record["message"]))
        elif form == "gcc":
            match = GCC.match(line)
            if not match:
                raise AssertionError(f"gcc: {line!r} is no FILE:LINE:COLUMN: message")
            records.append((match["file"], int(match["line"]), int(match["column"]),
                            match["message"].decode("utf-8")))
        else:
            match = WORKFLOW.match(line)
            if not match or match["command"] != b"error":
                raise AssertionError(f"github: {line!r} is no ::error workflow command")
            properties = {}
            for pair in match["properties"].split(b","):
                key, value = pair.split(b"=", 1)
                properties[key.decode()] = workflow_unescape(value, True)
            if sorted(properties) != ["col", "file", "line"]:
                raise AssertionError(f"github: unexpected properties in {line!r}")
            records.append((properties["file"], int(properties["line"]), int(properties["col"]),
                            workflow_unescape(match["data"], False).decode("utf-8")))
    return records


def main():
    program = os.path.abspath(sys.argv[1])
    rng = random.Random(20270104)
    failures = []
    folder = tempfile.mkdtemp(prefix="morvantel-findings-")
    environment = dict(os.environ, LANGUAGE="", LC_ALL="C.UTF-8")
    try:
        option_sets = [[], ["--to-tabs"], ["--to-tabs", "--scope=indent"], ["--eol=crlf"],
                       ["--to-tabs", "--eol=lf", "-w", "3"], ["--scope=alignment", "-w", "8"]]
        # Names each format must carry back whole; gcc's readers split at line ends, so it gets
        # none of those.
        names = [b"plain.txt", b'quote"back\\slash.txt', b"per%cent:colon,comma.txt",
                 "日本語.txt".encode(), b"latin-\xe9.txt", b"line\nend.txt", b"-dash.txt"]
        for trial in range(60):
            options = rng.choice(option_sets)
            name = names[trial % len(names)]
            text = random_text(rng)
            path = os.path.join(os.fsencode(folder), name)
            with open(path, "wb") as f:
                f.write(text)
            converted_path = os.path.join(os.fsencode(folder), b"converted")
            shutil.copyfile(path, converted_path)
            subprocess.run([program, "--in-place", *options, converted_path], check=True,
                           env=environment)
            with open(converted_path, "rb") as f:
                expected = changed_lines(text, f.read())
            for form in ("json", "gcc", "github"):
                if form == "gcc" and b"\n" in name:
                    continue
                # The name as given, after "--" so that one starting with "-" is a file.
                shown = subprocess.run([program, "--check", f"--output-format={form}", *options,
                                        "--", name], cwd=folder, env=environment,
                                       capture_output=True)
                label = f"trial {trial}, {form}, {options}, {name!r}"
                try:
                    records = read_back(form, shown.stdout)
                except (AssertionError, ValueError, UnicodeDecodeError) as problem:
                    failures.append(f"{label}: {problem}")
                    continue
                if [(r[1], r[2]) for r in records] != expected:
                    failures.append(f"{label}: named {[(r[1], r[2]) for r in records]}, the lines "
                                    f"that differ are {expected}")
                if any(r[0] != name for r in records):
                    failures.append(f"{label}: read back the names {set(r[0] for r in records)}")
                if any(not r[3] for r in records):
                    failures.append(f"{label}: a record without a message")
                if shown.returncode != (1 if expected else 0) or shown.stderr:
                    failures.append(f"{label}: exit status {shown.returncode}, "
                                    f"error output {shown.stderr!r}")
        # The message speaks the user's language; the records' form does not change with it.
        with open(os.path.join(folder, "tab.txt"), "wb") as f:
            f.write(b"a\tb\n")
        for language, message in (("en", "TABs would become spaces"),
                                  ("ja", "TAB がスペースに変わります")):
            shown = subprocess.run([program, "--check", "--output-format=json", "tab.txt"],
                                   cwd=folder, capture_output=True,
                                   env=dict(os.environ, LANGUAGE=language, LC_ALL="C.UTF-8"))
            records = read_back("json", shown.stdout)
            if records != [(b"tab.txt", 1, 2, message)]:
                failures.append(f"{language}: read back {records}")
    finally:
        shutil.rmtree(folder)
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("every record of json, gcc and github read back as the lines that would change")


if __name__ == "__main__":
    main()
