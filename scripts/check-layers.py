#!/usr/bin/env python3
"""Checks the presentation floors and the size of product source files.

Each folder of Client.Presentation has a floor; a file may include its own folder and the
floors below it, never a folder beside it or above it:

    ui  <-  scene, platform  <-  kit  <-  host  <-  world, hero, market, social, player
        <-  village  <-  shell

The sound backend (audio/) sees only the platform's audio interfaces. An include is read as
written ("kit/UiKit.h"), or, when bare ("UiKit.h"), as the file of that name in the including
file's folder, else in the one presentation folder that holds it.

No product source file (Contracts, Client.*, app) is over 800 lines.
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


def main():
    out = []
    check_includes(out)
    check_lengths(out)
    for line in out:
        print(line)
    if out:
        print(f"check-layers: {len(out)} breach(es)", file=sys.stderr)
        return 1
    print("check-layers: the floors hold and no file is over 800 lines")
    return 0


if __name__ == "__main__":
    sys.exit(main())
