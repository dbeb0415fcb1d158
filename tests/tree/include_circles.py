#!/usr/bin/env python3
"""Finds include circles between units of the program's own code, and includes across layers.

A unit is a header and its source file (same folder, same base name). Unit A depends on
unit B when a file of A includes B's header with a quoted #include. A circle of two units
(a window and its handler that reach each other) is tolerated; any larger strongly
connected group is reported and fails the check. So does a core or tools file that
includes a window header (src/gui/): the core is what corvalen-cli and corvalen-ku link.

Usage: include_circles.py ROOT   (the repository; src/ and tools/ are read)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def units(root):
    """Maps unit name (path without extension, relative to root) to its files."""
    found = {}
    for top in ("src", "tools"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                base, ext = os.path.splitext(name)
                if ext in (".h", ".cpp"):
                    # Platform variants ("Terminal_win.cpp") belong to their header's unit.
                    unit_base = re.sub(r"_(win|linux|posix|icu|other)$", "", base)
                    key = os.path.relpath(os.path.join(folder, unit_base), root)
                    found.setdefault(key, []).append(os.path.join(folder, name))
    return found


def include_roots(root, path):
    """The folders an include of `path` may be relative to: its own, its tool's, src/."""
    rel = os.path.relpath(path, root).split(os.sep)
    roots = [os.path.dirname(path)]
    if rel[0] == "tools" and len(rel) > 2:
        roots.append(os.path.join(root, "tools", rel[1]))
    roots.append(os.path.join(root, "src"))
    return roots


def layer_breaches(root, all_units):
    """Files of the core or of a tool that include a window header."""
    found = []
    for files in all_units.values():
        for path in files:
            rel = os.path.relpath(path, root).split(os.sep)
            if not (rel[0] == "tools" or rel[:2] == ["src", "core"]):
                continue
            with open(path, encoding="utf-8") as source:
                for included in INCLUDE.findall(source.read()):
                    if included.startswith("gui/"):
                        found.append("%s includes %s" % (os.path.relpath(path, root), included))
    return sorted(found)


def graph(root):
    all_units = units(root)
    edges = {unit: set() for unit in all_units}
    for unit, files in all_units.items():
        for path in files:
            with open(path, encoding="utf-8") as source:
                text = source.read()
            for included in INCLUDE.findall(text):
                for base in include_roots(root, path):
                    candidate = os.path.normpath(os.path.join(base, included))
                    key = os.path.relpath(os.path.splitext(candidate)[0], root)
                    if os.path.isfile(candidate) and key in edges and key != unit:
                        edges[unit].add(key)
                        break
    return edges


def strongly_connected(edges):
    """Tarjan's algorithm, iterative."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = [0]
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                groups.append(sorted(group))
    return groups


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    edges = graph(root)
    circles = [g for g in strongly_connected(edges) if len(g) > 2]
    for group in circles:
        print("include circle of %d units:" % len(group))
        for unit in group:
            print("  " + unit)
    breaches = layer_breaches(root, units(root))
    for breach in breaches:
        print("window header outside the window layer: " + breach)
    if circles or breaches:
        return 1
    # Every unit is read: a check that resolved no include would pass vacuously.
    print("no include circle of more than two units, no window header in the core "
          "(%d units, %d includes between them)" % (len(edges), sum(map(len, edges.values()))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
