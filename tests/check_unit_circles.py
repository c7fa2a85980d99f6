#!/usr/bin/env python3
"""check_unit_circles.py FOLDER: fails, naming the circle, when units (a .h with its .cpp) under
FOLDER include each other in a circle; includes are written relative to FOLDER."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
units = {}
for path in sorted(root.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    unit = path.relative_to(root).with_suffix("").as_posix()
    deps = units.setdefault(unit, set())
    for name in re.findall(r'^#include "([^"]+)"', path.read_text(errors="replace"), re.M):
        if (root / name).is_file() and pathlib.PurePosixPath(name).with_suffix("").as_posix() != unit:
            deps.add(pathlib.PurePosixPath(name).with_suffix("").as_posix())

state = {}  # 1: on the current path, 2: done


def visit(unit, path):
    state[unit] = 1
    path.append(unit)
    for dep in sorted(units.get(unit, ())):
        if state.get(dep) == 1:
            sys.exit("units in a circle: " + " -> ".join(path[path.index(dep):] + [dep]))
        if not state.get(dep):
            visit(dep, path)
    path.pop()
    state[unit] = 2


for unit in sorted(units):
    if not state.get(unit):
        visit(unit, [])
print(f"{len(units)} units, no circle")
