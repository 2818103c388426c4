#!/usr/bin/env python3
"""Writes morvantel-cli's manual page and its bash and zsh completions from the text that
`morvantel-cli --help` prints, so that an option is added in one place, the help text, and the
page and the completions follow at the next build.

    make_cli_docs.py [--locale=LOCALE] [--option-table=LISTER] PROGRAM PAGE_TEMPLATE VERSION DATE
                     OUT_PAGE [OUT_BASH OUT_ZSH]
    make_cli_docs.py [--locale=LOCALE] --list-options PROGRAM

The program speaks the language that its environment names, as gettext reads it: LANGUAGE, a
list tried in order, unless the messages locale (LC_ALL, LC_MESSAGES, LANG) is C or POSIX, and
else that locale. --locale runs it with LANGUAGE empty and LC_ALL set to LOCALE (C for English, ja_JP.UTF-8 for Japanese), so that the page of each
language is made from the help of that language, whatever the builder's own environment says.
The completions are the same in every language but for the descriptions that zsh shows, and are
written only when their paths are given. With --option-table, the options that the completions
offer, how each takes its value and its fixed words come from LISTER (morvantel-cli-options,
which prints the parser's own table), and only the descriptions from the help; an option that
the help does not describe gets an empty description, and the completion test fails on it.

The help text is read as the program writes it:
  - the lines up to the first empty line are the usage, each naming the program once;
  - an option line starts with up to eight spaces and a "-"; it gives one or more spellings of the
    option, separated by ", ", then two or more spaces and the description;
  - a line indented further that does not start with "-" continues the description above it;
  - the first line that is neither ends the options.
A spelling is a name, optionally followed by "=" or " " and an argument. An argument in capitals
(N, FILE) stands for a value the user chooses; one in small letters is itself part of the option,
and several spellings of one option that differ only there (--eol=crlf, --eol=lf) make a set of
choices that the completions offer after "--eol=".

The page template holds the parts that the help text does not: @SYNOPSIS@, @OPTIONS@, @NOTES@ (the
paragraphs after the options), @EXAMPLES@ and @EXIT_STATUS@ (the lists titled so in the help),
@VERSION@ and @DATE@ are replaced. The lists' titles are read in English ("Examples:",
"Exit status:") and in Japanese ("例:", "終了コード:"). --list-options prints each option's name with its choices, one a line,
for the test that compares the completion with the program.
"""

import os
import re
import subprocess
import sys
from collections import OrderedDict


class Option:
    """One option as the completions see it: its name, whether it takes a value and how that is
    attached, the fixed choices for that value, and its description."""

    def __init__(self, name):
        self.name = name
        self.placeholder = None  # the argument's name in capitals, for a value chosen freely
        self.attached = False  # the value follows "=" in the same word
        self.choices = []
        self.description = ""


def parse_help(text):
    """The usage lines, and the options with their descriptions, in the order of the help."""
    lines = text.splitlines()
    usage = []
    for line in lines:
        if not line.strip():
            break
        at = line.find("morvantel-cli")
        if at >= 0:
            usage.append(line[at:].strip())
    entries = []  # (spelling text, description lines)
    end = len(lines)
    for index, line in enumerate(lines):
        match = re.match(r"^ {1,8}(-\S.*?)(?: {2,}(.*))?$", line)
        if match:
            entries.append((match.group(1), [match.group(2)] if match.group(2) else []))
        elif entries and re.match(r"^ {9,}\S", line):
            entries[-1][1].append(line.strip())
        elif entries:
            # The options stand in one block; what follows it is prose and examples, where a
            # line may start with an option's name too.
            end = index
            break

    options = OrderedDict()
    described = []  # (the spellings as printed, description lines) for the manual page
    for printed, description in entries:
        spellings = []
        for form in printed.split(", "):
            match = re.match(r"^(-{1,2}[A-Za-z0-9][A-Za-z0-9-]*)(?:([= ])(\S+))?$", form.strip())
            if not match:
                sys.exit(f"cannot read the option spelling '{form}' in: {printed}")
            spellings.append(match.groups())
        # "-w, --tab-width=N": the short spelling takes the same value, as the next word.
        shared = next((s[2] for s in spellings if s[2] is not None and s[2].isupper()), None)
        for name, separator, argument in spellings:
            if argument is None and shared is not None:
                separator, argument = " ", shared
            option = options.setdefault(name, Option(name))
            if not option.description:
                option.description = join_lines(description)
            if argument is None:
                continue
            if argument.isupper():
                option.placeholder = argument
                option.attached = separator == "="
            else:
                # A value in small letters may list its choices as a|b|c.
                for choice in argument.split("|"):
                    if choice not in option.choices:
                        option.choices.append(choice)
                option.attached = True
        described.append((spellings, description))
    return usage, options, described, parse_blocks(lines[end:])


def parse_blocks(lines):
    """The text after the options: paragraphs of prose, and lists under a title that ends in ":"
    (the examples, the exit statuses). A list's item starts at an indent of up to four spaces,
    with its description after two or more spaces or on the lines indented further below it.
    Returns the prose paragraphs, each a list of lines, and the lists by title, each a list of
    (item, description lines)."""
    paragraphs, lists = [], {}
    blocks, block = [], []
    for line in lines + [""]:
        if line.strip():
            block.append(line)
        elif block:
            blocks.append(block)
            block = []
    for block in blocks:
        title = re.match(r"^(\S.*):$", block[0])
        if not title:
            paragraphs.append([line.strip() for line in block])
            continue
        items = []
        for line in block[1:]:
            item = re.match(r"^ {1,4}(\S.*?)(?: {2,}(.*))?$", line)
            if item:
                items.append((item.group(1), [item.group(2)] if item.group(2) else []))
            elif items:
                items[-1][1].append(line.strip())
        lists[title.group(1)] = items
    return paragraphs, lists


def wide(char):
    """Whether a character is one of the wide ones of Japanese text (kana, kanji, their
    punctuation), which are written without spaces between words."""
    return ord(char) >= 0x2E80


def join_lines(lines):
    """Lines that the help wrapped, joined back into one: with a space where a word ends, with
    none between two wide characters, where the help broke a Japanese sentence, nor after a
    Japanese comma or full stop, which carry their own space."""
    text = ""
    for line in lines:
        if text and not (wide(text[-1]) and wide(line[0])) and text[-1] not in "、。":
            text += " "
        text += line
    return text


# Wide characters that may not start a line: closing brackets and punctuation, the long-vowel
# mark, small kana.
NO_BREAK_BEFORE = set("、。，．）」』】〕・ー々ぁぃぅぇぉっゃゅょァィゥェォッャュョ：；！？")


def roff_text(text):
    """Text for a roff line: backslashes and minus signs spelt as roff wants, break points between
    wide characters, and a line that would start with a control character protected."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    # groff breaks lines only at spaces, and Japanese has none between its words; a line may break
    # between any two wide characters instead, except before those that may not start a line
    # (\: is a break point of no width).
    out = []
    for index, char in enumerate(text):
        out.append(char)
        after = text[index + 1] if index + 1 < len(text) else ""
        if wide(char) and after and wide(after) and after not in NO_BREAK_BEFORE:
            out.append("\\:")
    text = "".join(out)
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def roff_spelling(name, separator, argument):
    out = "\\fB" + roff_text(name) + "\\fR"
    if argument is None:
        return out
    out += separator if separator == "=" else " "
    if argument.isupper():
        return out + "\\fI" + roff_text(argument) + "\\fR"
    return out + "\\fB" + roff_text(argument) + "\\fR"


# The titles of the lists in --help that the manual page shows in sections of their own, in each
# language that the help is written in.
EXAMPLES = ("Examples", "例")
EXIT_STATUS = ("Exit status", "終了コード")


def manual_page(template, usage, described, blocks, version, date):
    synopsis = []
    for line in usage:
        words = line.split(" ", 1)
        synopsis.append(".B " + words[0])
        if len(words) > 1:
            synopsis.append(roff_text(words[1]))
        synopsis.append(".br")
    if synopsis:
        synopsis.pop()
    options = []
    for spellings, description in described:
        options.append(".TP")
        options.append(", ".join(roff_spelling(*s) for s in spellings))
        if description:
            options.append(roff_text(join_lines(description)))
    paragraphs, lists = blocks
    notes = []
    for paragraph in paragraphs:
        notes.append(".PP")
        notes.append(roff_text(join_lines(paragraph)))

    def listed(titles):
        title = next((t for t in titles if t in lists), None)
        if title is None:
            sys.exit(f"--help has no list titled {' or '.join(repr(t + ':') for t in titles)}")
        out = []
        for item, description in lists[title]:
            out.append(".TP")
            # The item on a line of its own after .B, where quotes in it are plain text.
            out.append(".B")
            out.append(roff_text(item))
            if description:
                out.append(roff_text(join_lines(description)))
        return "\n".join(out)

    page = template
    for key, value in (("@SYNOPSIS@", "\n".join(synopsis)), ("@OPTIONS@", "\n".join(options)),
                       ("@NOTES@", "\n".join(notes)), ("@EXAMPLES@", listed(EXAMPLES)),
                       ("@EXIT_STATUS@", listed(EXIT_STATUS)), ("@VERSION@", version),
                       ("@DATE@", date)):
        if key not in page:
            sys.exit(f"the page template has no {key}")
        page = page.replace(key, value)
    return page


def shell_words(words):
    return " ".join(words)


# The names of values that are a file's name (--files0-from=FILE, --stdin-filename=NAME), which
# the completions complete as file names.
FILE_PLACEHOLDERS = ("FILE", "NAME")


def bash_completion(options):
    offered = []
    for option in options.values():
        offered.append(option.name + "=" if option.attached else option.name)
    cases = []
    for option in options.values():
        if option.choices:
            cases.append(f"        {option.name})\n"
                         f"            COMPREPLY=($(compgen -W '{shell_words(option.choices)}' "
                         f"-- \"$cur\"))\n            return\n            ;;")
    named = [o.name for o in options.values() if o.placeholder in FILE_PLACEHOLDERS]
    if named:
        cases.append(f"        {'|'.join(named)})\n"
                     "            # A file's name.\n"
                     "            _filedir\n            return\n            ;;")
    free = [o.name for o in options.values()
            if o.placeholder and o.placeholder not in FILE_PLACEHOLDERS]
    if free:
        cases.append(f"        {'|'.join(free)})\n"
                     "            # A value the user types, such as a number.\n"
                     "            return\n            ;;")
    return f"""# bash completion for morvantel-cli. Made from the program's --help at build time.
_morvantel_cli() {{
    local cur prev words cword split
    _init_completion -s || return

    # After "--" every word is a file.
    local i
    for ((i = 1; i < cword; i++)); do
        if [[ ${{words[i]}} == -- ]]; then
            _filedir
            return
        fi
    done

    case $prev in
{chr(10).join(cases)}
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '{shell_words(offered)}' -- "$cur"))
        [[ ${{COMPREPLY-}} == *= ]] && compopt -o nospace
        return
    fi
    _filedir
}} &&
    complete -F _morvantel_cli morvantel-cli
"""


def zsh_quote(text):
    """Text inside a single-quoted _arguments description: brackets and colons escaped for _arguments,
    single quotes closed and reopened for the shell."""
    for char in "\\[]:":
        text = text.replace(char, "\\" + char)
    return text.replace("'", "'\\''")


def zsh_completion(options):
    argument_lines = []
    for option in options.values():
        description = zsh_quote(option.description)
        if option.choices:
            choices = " / ".join(option.choices)
            action = f":{option.name.lstrip('-')}:({' '.join(option.choices)})"
            argument_lines.append(f"'{option.name}=[{zsh_quote(choices)}]{action}'")
        elif option.placeholder:
            marker = "=" if option.attached else ("+" if not option.name.startswith("--") else "")
            files = "_files" if option.placeholder in FILE_PLACEHOLDERS else " "
            argument_lines.append(f"'{option.name}{marker}[{description}]:{option.placeholder}:{files}'")
        else:
            argument_lines.append(f"'{option.name}[{description}]'")
    lines = " \\\n    ".join(argument_lines + ["'*:file:_files'"])
    return f"""#compdef morvantel-cli
# zsh completion for morvantel-cli. Made from the program's --help at build time.
_arguments -s -S \\
    {lines}
"""


def table_options(lister, described):
    """The options as the parser's table lists them, one a line from LISTER:
    NAME[,SHORT] KIND [VALUE-NAME | CHOICE...], KIND one of none, value, choice, optional-choice.
    The descriptions are taken from described, the options read from the help, by name."""
    options = OrderedDict()
    lines = subprocess.run([lister], check=True, capture_output=True,
                           encoding="utf-8").stdout.splitlines()
    for line in lines:
        fields = line.split(" ")
        if len(fields) < 2:
            sys.exit(f"cannot read the option table's line '{line}'")
        names, kind, rest = fields[0].split(","), fields[1], fields[2:]
        for index, name in enumerate(names):
            option = options.setdefault(name, Option(name))
            source = described.get(name) or described.get(names[0])
            option.description = source.description if source else ""
            if kind == "value":
                option.placeholder = rest[0]
                # The long spelling takes its value after "=" as well; a short one as the next
                # word, as the help spells "-w N".
                option.attached = index == 0
            elif kind in ("choice", "optional-choice"):
                option.choices = list(rest)
                option.attached = True
            elif kind != "none":
                sys.exit(f"the option table names an unknown kind '{kind}' in '{line}'")
    return options


def help_text(program, locale):
    environment = dict(os.environ)
    if locale is not None:
        environment.update(LANGUAGE="", LC_ALL=locale)
    return subprocess.run([program, "--help"], check=True, capture_output=True,
                          encoding="utf-8", env=environment).stdout


def main():
    arguments = sys.argv[1:]
    locale = None
    if arguments and arguments[0].startswith("--locale="):
        locale = arguments.pop(0)[len("--locale="):]
    lister = None
    if arguments and arguments[0].startswith("--option-table="):
        lister = arguments.pop(0)[len("--option-table="):]
    if len(arguments) == 2 and arguments[0] == "--list-options":
        _, options, _, _ = parse_help(help_text(arguments[1], locale))
        for option in options.values():
            print(" ".join([option.name] + option.choices))
        return
    if len(arguments) not in (5, 7):
        sys.exit(__doc__)
    program, template_path, version, date, page_path = arguments[:5]
    usage, options, described, blocks = parse_help(help_text(program, locale))
    if not usage or not options:
        sys.exit(f"{program} --help names no usage or no option")
    with open(template_path, encoding="utf-8") as f:
        template = f.read()
    outputs = [(page_path, manual_page(template, usage, described, blocks, version, date))]
    if len(arguments) == 7:
        bash_path, zsh_path = arguments[5:]
        if lister is not None:
            options = table_options(lister, options)
        outputs += [(bash_path, bash_completion(options)), (zsh_path, zsh_completion(options))]
    for path, text in outputs:
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
