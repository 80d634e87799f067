#!/usr/bin/env python3
"""Builds the language files lang/<Language>.ind from lang/texts.tsv.

texts.tsv is UTF-8, one text per line: section, key, then one column per language, separated
by tabs; the header line names the languages (the file names). Lines starting with '#' and
blank lines are skipped. A value that must hold a line break writes the four characters \\r\\n.

The .ind files are INI files in UTF-16LE with a byte-order mark and CR LF line ends, sections
and keys in the order of the table. Values with blanks at either end, or enclosed in one kind
of quote, are written inside double quotes, because the reader trims blanks and removes one
pair of enclosing quotes.

    scripts/gen-lang.py            write the files
    scripts/gen-lang.py --check    fail when a file differs from what the table gives
"""
import sys
from collections import OrderedDict
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TABLE = ROOT / "lang" / "texts.tsv"


def fail(msg):
    sys.exit(f"gen-lang: {msg}")


def load():
    lines = TABLE.read_text(encoding="utf-8").splitlines()
    rows = [(n, l) for n, l in enumerate(lines, 1) if l.strip() and not l.startswith("#")]
    if not rows:
        fail("empty table")
    header = rows[0][1].split("\t")
    if header[:2] != ["section", "key"] or len(header) < 3:
        fail("header must be: section, key, then the language names")
    languages = header[2:]
    texts = {lang: OrderedDict() for lang in languages}
    seen = set()
    for n, line in rows[1:]:
        cells = line.split("\t")
        if len(cells) != len(header):
            fail(f"line {n}: {len(cells)} columns, expected {len(header)}")
        section, key = cells[0].strip(), cells[1].strip()
        if not section or not key or "=" in key or "]" in section:
            fail(f"line {n}: bad section or key")
        if (section.lower(), key.lower()) in seen:
            fail(f"line {n}: {section}/{key} appears twice")
        seen.add((section.lower(), key.lower()))
        for lang, value in zip(languages, cells[2:]):
            if value == "":
                fail(f"line {n}: no {lang} text for {section}/{key}")
            texts[lang].setdefault(section, []).append((key, value))
    return texts


def ini_value(value):
    quoted = len(value) >= 2 and value[0] in "\"'" and value[-1] == value[0]
    if value != value.strip(" \t") or quoted:
        return f'"{value}"'
    return value


def render(sections):
    out = []
    for i, (section, items) in enumerate(sections.items()):
        if i:
            out.append("")
        out.append(f"[{section}]")
        out.extend(f"{key}={ini_value(value)}" for key, value in items)
    text = "\r\n".join(out) + "\r\n"
    return b"\xff\xfe" + text.encode("utf-16-le")


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for lang, sections in load().items():
        path = ROOT / "lang" / f"{lang}.ind"
        data = render(sections)
        if check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(path.name)
        elif not path.exists() or path.read_bytes() != data:
            path.write_bytes(data)
            print(f"wrote {path.relative_to(ROOT)}")
    if stale:
        fail("out of date, run scripts/gen-lang.py: " + ", ".join(stale))


if __name__ == "__main__":
    main()
