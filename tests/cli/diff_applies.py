#!/usr/bin/env python3
"""What `morvantel-cli --diff` prints is what `--in-place` would do: on random texts and options,
the diff applied to a copy with `patch -p1` and with `git apply` gives exactly the bytes that
`--in-place` writes, a file that would not change gets no diff and exit status 0, and colour comes
only where it is asked for or where the output is a terminal that NO_COLOR does not refuse. Names
that need quoting (control bytes, quotes, backslashes, a space at the end) and paths with "./" in
them give one patch that both tools take whole and apply to the right files.

    diff_applies.py PROGRAM
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile

ESC = b"\x1b["


def random_text(rng):
    """Lines of letters and blanks, with both line ends, now and then a lone CR or a 0x1A, and a
    last line that may lack its line end."""
    lines = []
    for _ in range(rng.randint(0, 40)):
        words = []
        for _ in range(rng.randint(0, 6)):
            blanks = "".join(rng.choice(" \t") for _ in range(rng.randint(0, 9)))
            words.append(blanks + "".join(rng.choice("ab\u3042") for _ in range(rng.randint(0, 4))))
        line = "".join(words).encode()
        if rng.random() < 0.03:
            line += b"\x1a"
        if rng.random() < 0.03:
            line += b"\r"
        lines.append(line + rng.choice([b"\n", b"\r\n"]))
    if lines and rng.random() < 0.4:
        lines[-1] = lines[-1].rstrip(b"\r\n")
    return b"".join(lines)


def random_options(rng):
    options = [rng.choice(["--to-spaces", "--to-tabs"]), f"-w{rng.randint(1, 9)}"]
    options += rng.sample(["--eol=keep", "--eol=lf", "--eol=crlf", "--scope=indent",
                           "--scope=alignment", "--columns=utf-8", "--dialog-rule"],
                          rng.randint(0, 2))
    return options


def run(command, cwd=None, env=None):
    return subprocess.run(command, cwd=cwd, env=env, capture_output=True)


def main():
    program = os.path.abspath(sys.argv[1])
    rng = random.Random(20261216)
    failures = []
    with tempfile.TemporaryDirectory(prefix="morvantel-diff-") as scratch:
        env = dict(os.environ, NO_COLOR="")
        for case in range(150):
            text = random_text(rng)
            options = random_options(rng)
            name = rng.choice(["a.txt", "sub/b c.txt"])
            folders = {}
            for kind in ("original", "patch", "git", "inplace"):
                folder = os.path.join(scratch, str(case), kind)
                os.makedirs(os.path.join(folder, "sub"))
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(text)
                folders[kind] = folder
            shown = run([program, "--diff", *options, name], cwd=folders["original"], env=env)
            converted = run([program, "--in-place", *options, name], cwd=folders["inplace"])
            with open(os.path.join(folders["inplace"], name), "rb") as f:
                expected = f.read()
            what = f"case {case}: {options} {text!r}"
            if converted.returncode != 0:
                failures.append(f"{what}: --in-place failed: {converted.stderr!r}")
                continue
            if shown.returncode != (0 if expected == text else 1) or shown.stderr:
                failures.append(f"{what}: --diff exited {shown.returncode}: {shown.stderr!r}")
                continue
            if expected == text:
                if shown.stdout:
                    failures.append(f"{what}: a diff for an unchanged file: {shown.stdout!r}")
                continue
            if ESC in shown.stdout:
                failures.append(f"{what}: colour in a diff written to a pipe")
            diff = os.path.join(scratch, str(case), "diff")
            with open(diff, "wb") as f:
                f.write(shown.stdout)
            for kind, command in (("patch", ["patch", "-p1", "-s", "-i", diff]),
                                  ("git", ["git", "apply", "--unsafe-paths", diff])):
                applied = run(command, cwd=folders[kind])
                with open(os.path.join(folders[kind], name), "rb") as f:
                    result = f.read()
                if applied.returncode != 0 or result != expected:
                    failures.append(f"{what}: {kind} gave {result!r} ({applied.stdout!r} "
                                    f"{applied.stderr!r}) for the diff {shown.stdout!r}, "
                                    f"--in-place {expected!r}")
            if len(failures) > 5:
                break

        # Names: one diff of files whose names a bare header would break, applied by both tools.
        names = [b"tab\tname.c", b"new\nline.c", b'quote".c', b"back\\slash.c", b"trailing ",
                 b"sp ace.c", b"ctl\x01\x7f.c", b"\xc3\xbc \xe5\x90\x8d.c", b"sub/./inner.c",
                 b"./lead.c", b"././sub/././lead.c"]
        folders = {}
        for kind in ("original", "patch", "git", "inplace"):
            folder = os.path.join(scratch, "names", kind).encode()
            os.makedirs(os.path.join(folder, b"sub"))
            for name in names:
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(b"\t" + name + b"\n")
            folders[kind] = folder
        shown = run([program, "--diff", *names], cwd=folders["original"], env=env)
        converted = run([program, "--in-place", *names], cwd=folders["inplace"])
        diff = os.path.join(scratch, "names", "diff")
        with open(diff, "wb") as f:
            f.write(shown.stdout)
        if shown.returncode != 1 or shown.stderr or converted.returncode != 0:
            failures.append(f"names: --diff exited {shown.returncode} {shown.stderr!r}, "
                            f"--in-place {converted.returncode} {converted.stderr!r}")
        for kind, check, command in (
                ("patch", ["patch", "-p1", "--dry-run", "-i", diff], ["patch", "-p1", "-s", "-i", diff]),
                ("git", ["git", "apply", "--check", diff], ["git", "apply", "--unsafe-paths", diff])):
            checked = run(check, cwd=folders[kind])
            applied = run(command, cwd=folders[kind])
            if checked.returncode != 0 or applied.returncode != 0:
                failures.append(f"names: {kind} refused the diff: {checked.stdout!r} "
                                f"{checked.stderr!r} {applied.stderr!r}\n{shown.stdout!r}")
                continue
            for name in names:
                with open(os.path.join(folders[kind], name), "rb") as f:
                    result = f.read()
                with open(os.path.join(folders["inplace"], name), "rb") as f:
                    expected = f.read()
                if result != expected:
                    failures.append(f"names: {kind} gave {result!r} for {name!r}, --in-place "
                                    f"{expected!r}")

        # Colour: asked for, refused, and chosen by whether standard output is a terminal.
        folder = os.path.join(scratch, "colour")
        os.makedirs(folder)
        with open(os.path.join(folder, "t.txt"), "wb") as f:
            f.write(b"x\n\ty\n")
        base = [program, "--diff", "t.txt"]
        plain = dict(os.environ)
        plain.pop("NO_COLOR", None)
        refusing = dict(plain, NO_COLOR="1")
        # script(1) gives the program a terminal; its own output comes back through that terminal.
        terminal = ["script", "-qec", " ".join(["'" + a + "'" for a in base]), "/dev/null"]
        cases = [
            ("a pipe", base, plain, False),
            ("--color=always", base + ["--color=always"], plain, True),
            ("--color", base + ["--color"], plain, True),
            ("--color=always despite NO_COLOR", base + ["--color=always"], refusing, True),
            ("a terminal", terminal, dict(plain, TERM="xterm"), True),
            ("a terminal with NO_COLOR", terminal, dict(refusing, TERM="xterm"), False),
            ("a dumb terminal", terminal, dict(plain, TERM="dumb"), False),
            ("--color=never on a terminal", terminal[:2] + [terminal[2] + " --color=never"]
             + terminal[3:], dict(plain, TERM="xterm"), False),
        ]
        for label, command, environment, coloured in cases:
            shown = run(command, cwd=folder, env=environment)
            if shown.returncode != 1 or (ESC in shown.stdout) != coloured or b"+    y" not in \
                    shown.stdout.replace(ESC + b"32m", b"").replace(b"\r\n", b"\n"):
                failures.append(f"colour with {label}: exit {shown.returncode}, {shown.stdout!r}")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
