#!/usr/bin/env python3
"""Checks that no screen writes a sign or a percent sign into its text itself.

Signed amounts, percentages and requirement marks inside a text of either direction are written
by the kit's helpers (UiKit::Signed, Change, Percent, Missing, AtLeast, AmountsInText), which
put the left-to-right marks that keep the sign on the side it is written beside Arabic words.
This fails on a string or character literal in a presentation source that builds one itself:

- a sign before a digit or a digit before "+" inside one literal ("+25% ...", "20+");
- a literal that ends in a sign and is joined to what follows ("السكّان +" + n, "  (+" + n,
  "  -" + n), or one that begins with a sign or "%" and is joined to what comes before
  (n + "%");
- a sign or "%" beside an argument marker ("+%1", "%1%").

A lone sign that is no amount (the caption "+" of a round button) is joined to nothing and
passes. Prints every breach and exits with 1 when there is one.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRESENTATION = os.path.join(ROOT, "Client.Presentation")
# The kit's formatters and helpers themselves, and the widgets below them, which write no amounts
# (their literals are style sheets and element names).
EXEMPT = {os.path.join("kit", "UiKit.cpp"), os.path.join("kit", "UiKitMarks.cpp")}
EXEMPT_FOLDERS = {"ui"}
SIGNS = "+\u2212"
WRAPPERS = re.compile(r"(?:QStringLiteral|QLatin1String|QLatin1StringView|QStringView|QLatin1Char|QChar|u8|u)\s*\(?\s*$")


def strip_comments(text):
    """The text with comments blanked (kept the same length) and a list of its literals."""
    out = list(text)
    literals = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = " "
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isdigit()):
            j = i + 1
            body = []
            while j < n and text[j] != c:
                if text[j] == "\\" and j + 1 < n:
                    body.append(text[j : j + 2])
                    j += 2
                else:
                    body.append(text[j])
                    j += 1
            literals.append((i, j + 1, unescape("".join(body))))
            i = j + 1
        else:
            i += 1
    return "".join(out), literals


def unescape(body):
    return re.sub(r"\\u([0-9a-fA-F]{4})", lambda m: chr(int(m.group(1), 16)), body)


def token_bounds(code, start, end):
    """The literal with its wrapper (QStringLiteral("..."), u'x'): the code before and after it."""
    before = code[:start]
    m = WRAPPERS.search(before)
    if m:
        before = before[: m.start()]
    after = code[end:]
    after = re.sub(r"^\s*\)", "", after, count=1) if m and "(" in m.group(0) else after
    return before.rstrip(), after.lstrip()


def joined_after(after):
    return after.startswith("+") and not after.startswith("++") and not after.startswith("+=")


def joined_before(before):
    return before.endswith("+") and not before.endswith("++")


def ternary(before, after):
    """A literal that is one branch of a choice (sign ? "+" : "−")."""
    return before.endswith("?") or before.endswith(":") or after.startswith(":")


def breaches(path, text):
    code, literals = strip_comments(text)
    found = []
    for start, end, body in literals:
        if code[start] != text[start]:
            continue  # inside a comment
        before, after = token_bounds(code, start, end)
        why = None
        if re.search("[" + SIGNS + r"]\d|\d\+", body):
            why = "a sign beside digits"
        elif re.search("[" + SIGNS + r"]%\d|%\d+%", body):
            why = "a sign beside an argument marker"
        elif body and (body[-1] in SIGNS or body.endswith(" -")) and joined_after(after):
            why = "a sign joined to what follows"
        elif body in SIGNS and body and (ternary(before, after)):
            why = "a sign chosen for an amount"
        elif body and (body[0] in SIGNS or (body[0] == "%" and not body[1:2].isdigit())) and joined_before(
            before
        ):
            why = "a sign joined to what comes before"
        if why:
            line = text.count("\n", 0, start) + 1
            found.append(f"{path}:{line}: {why}: {body!r}")
    # A minus sign as a character code, joined to an amount.
    for m in re.finditer(r"QChar\(\s*0x2212\s*\)", code):
        before, after = code[: m.start()].rstrip(), code[m.end() :].lstrip()
        if joined_after(after) or joined_before(before):
            line = text.count("\n", 0, m.start()) + 1
            found.append(f"{path}:{line}: a sign joined to an amount: QChar(0x2212)")
    return found


def main():
    found = []
    for folder, _, names in os.walk(PRESENTATION):
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, PRESENTATION)
            if rel in EXEMPT or rel.split(os.sep)[0] in EXEMPT_FOLDERS:
                continue
            with open(path, encoding="utf-8") as f:
                found += breaches(os.path.relpath(path, ROOT), f.read())
    for line in found:
        print(line)
    if found:
        print("Write signs, percent signs and requirement marks with the kit's UiKit::Signed, Percent, Missing, ...")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
