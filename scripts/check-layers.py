#!/usr/bin/env python3
"""Checks the presentation floors and the size of product source files.

Each folder of Client.Presentation has a floor; a file may include its own folder and the
floors below it, never a folder beside it or above it:

    ui  <-  scene, platform  <-  kit  <-  host  <-  world, hero, market, social, player
        <-  village  <-  shell

The sound backend (audio/) sees only the platform's audio interfaces. An include is read as
written ("kit/UiKit.h"), or, when bare ("UiKit.h"), as the file of that name in the including
file's folder, else in the one presentation folder that holds it.

No product source file (Contracts, Client.*, app) is over 800 lines. VillageScreen's class body
declares at most VILLAGE_SCREEN_MEMBERS members and each role interface of host/IScreenHost.h at
most ROLE_MEMBERS (member functions and data members, static or not; nested types,
using-declarations, friends, the constructor and the destructor are not counted).
Prints every breach and exits with 1 when there is one.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRESENTATION = os.path.join(ROOT, "Client.Presentation")
FLOORS = {
    "ui": 0,
    "scene": 1,
    "platform": 1,
    "kit": 2,
    "host": 3,
    "world": 4,
    "hero": 4,
    "market": 4,
    "social": 4,
    "player": 4,
    "village": 5,
    "shell": 6,
}
# Folders that are not floors: what each may include.
OWN_RULES = {"audio": {"audio", "platform/AudioOutput.h"}}
PRODUCT = ["Contracts", "Client.Core", "Client.Infrastructure", "Client.Presentation", "app"]
MAX_LINES = 800
LINE_EXEMPT: list[str] = []
SOURCE = (".cpp", ".h")
VILLAGE_SCREEN = "Client.Presentation/village/VillageScreen.h"
VILLAGE_SCREEN_MEMBERS = 40
ROLES_HEADER = "Client.Presentation/host/IScreenHost.h"
ROLES = ["IHostServices", "IWorkSheet", "ISheetScreens", "IVillageContext", "INavigation"]
ROLE_MEMBERS = 12
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def sources(top):
    for folder, _, names in os.walk(top):
        for name in sorted(names):
            if name.endswith(SOURCE):
                yield os.path.join(folder, name)


def area_of(path):
    rel = os.path.relpath(path, PRESENTATION).split(os.sep)
    return rel[0] if len(rel) > 1 else None


def bare_index():
    """Bare file name -> presentation folders that hold it."""
    index = {}
    for path in sources(PRESENTATION):
        area = area_of(path)
        if area:
            index.setdefault(os.path.basename(path), set()).add(area)
    return index


def target_area(include, own, index):
    """The presentation folder an include names, or None for one outside the presentation."""
    head = include.split("/")[0]
    if "/" in include and (head in FLOORS or head in OWN_RULES):
        return head
    if "/" in include:
        return None
    holders = index.get(include, set())
    if own in holders:
        return own
    if len(holders) == 1:
        return next(iter(holders))
    return None


def check_includes(out):
    index = bare_index()
    for path in sources(PRESENTATION):
        own = area_of(path)
        if own is None:
            continue
        rel = os.path.relpath(path, ROOT)
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                include = m.group(1)
                target = target_area(include, own, index)
                if target is None or target == own:
                    continue
                if own in OWN_RULES:
                    if include not in OWN_RULES[own]:
                        out.append(f"{rel}:{number}: {own}/ may not include {include}")
                    continue
                if own not in FLOORS:
                    out.append(f"{rel}:{number}: {own}/ has no floor in scripts/check-layers.py")
                    continue
                if target not in FLOORS or FLOORS[target] >= FLOORS[own]:
                    where = "beside" if FLOORS.get(target) == FLOORS[own] else "above"
                    out.append(f"{rel}:{number}: {own}/ includes {include}, a folder {where} it")


def check_lengths(out):
    for top in PRODUCT:
        for path in sources(os.path.join(ROOT, top)):
            rel = os.path.relpath(path, ROOT).replace(os.sep, "/")
            if any(rel.startswith(p) for p in LINE_EXEMPT):
                continue
            with open(path, encoding="utf-8") as f:
                lines = sum(1 for _ in f)
            if lines > MAX_LINES:
                out.append(f"{rel}: {lines} lines, over {MAX_LINES}")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    return re.sub(r'"(?:\\.|[^"\\])*"', '""', text)


def class_body(text, name):
    """The text between the braces of class (or struct) name's definition, or None."""
    m = re.search(r"\b(?:class|struct)\s+" + re.escape(name) + r"\b[^;{]*\{", text)
    if not m:
        return None
    depth, start = 1, m.end()
    for i in range(start, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return text[start:i]
    return None


def without_templates(text):
    """The text with its template argument lists taken out (innermost first)."""
    while True:
        shorter = re.sub(r"<[^<>;{}]*>", "", text)
        if shorter == text:
            return text
        text = shorter


def function_head(text):
    """True when a declaration ending at a brace is a function's head (not an initializer)."""
    bare = without_templates(text)
    if ")" not in bare:
        return False
    tail = bare[bare.rindex(")") + 1 :]
    return re.fullmatch(r"(?:\s|const|override|final|noexcept|volatile|&)*", tail) is not None


def declarations(body):
    """The class body's declarations at its own level, bodies and initializers included."""
    body = re.sub(r"^\s*Q_[A-Z_]+(?:\([^)]*\))?\s*$", " ", body, flags=re.M)
    body = re.sub(r"\b(?:public|protected|private)(?:\s+(?:Q_)?SLOTS|\s+slots)?\s*:(?!:)", " ", body)
    body = re.sub(r"\b(?:signals|Q_SIGNALS)\s*:", " ", body)
    out, current, i = [], "", 0
    while i < len(body):
        c = body[i]
        if c == "{":
            depth, j = 1, i + 1
            while j < len(body) and depth:
                depth += {"{": 1, "}": -1}.get(body[j], 0)
                j += 1
            if function_head(current):
                out.append(current)
                current = ""
                i = j
                while i < len(body) and body[i] in " \t\n;":
                    i += 1
                continue
            current += body[i:j]
            i = j
            continue
        if c == ";":
            out.append(current)
            current = ""
        else:
            current += c
        i += 1
    if current.strip():
        out.append(current)
    return [d.strip() for d in out if d.strip()]


def count_members(body, name):
    """Member functions and data members declared in a class body."""
    count = 0
    for d in declarations(body):
        head = without_templates(d)
        if re.match(r"(?:template\s*)?(?:using|typedef|friend|enum|struct|class|union)\b", head):
            continue
        before = re.split(r"[=({]", head, maxsplit=1)[0]
        if head[len(before) : len(before) + 1] == "(":
            named = re.search(r"(~?)\s*(\w+)\s*$", before)
            if named and named.group(2) == name:
                continue
            count += 1
            continue
        # A data member; "int a = 1, b" declares two.
        flat = head
        while True:
            shorter = re.sub(r"\([^()]*\)|\{[^{}]*\}|\[[^\[\]]*\]", "", flat)
            if shorter == flat:
                break
            flat = shorter
        count += flat.count(",") + 1
    return count


def members_of(rel, name):
    with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
        body = class_body(strip_comments(f.read()), name)
    return None if body is None else count_members(body, name)


def check_members(out):
    for rel, name, most in [(VILLAGE_SCREEN, "VillageScreen", VILLAGE_SCREEN_MEMBERS)] + [
        (ROLES_HEADER, role, ROLE_MEMBERS) for role in ROLES
    ]:
        count = members_of(rel, name)
        if count is None:
            out.append(f"{rel}: no class {name}")
        elif count > most:
            out.append(f"{rel}: {name} declares {count} members, over {most}")


def main():
    if sys.argv[1:] == ["--members"]:
        for rel, name in [(VILLAGE_SCREEN, "VillageScreen")] + [(ROLES_HEADER, r) for r in ROLES]:
            print(f"{name}: {members_of(rel, name)}")
        return 0
    out = []
    check_includes(out)
    check_lengths(out)
    check_members(out)
    for line in out:
        print(line)
    if out:
        print(f"check-layers: {len(out)} breach(es)", file=sys.stderr)
        return 1
    print("check-layers: the floors hold, no file is over 800 lines and the classes are in size")
    return 0


if __name__ == "__main__":
    sys.exit(main())
