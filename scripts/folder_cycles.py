#!/usr/bin/python3
"""Fails when the #include lines of src/ make a cycle between its folders.

Each folder of src/ (core, dispatch, storage …) is a layer, and so is each folder of src/app
(app/shell, app/windows …): a file's quoted includes give an edge from the file's folder to
the included file's folder, and a folder must never reach itself again through them. Tests
(any file under a tests/ folder) are left out: they sit above the code they test and may
include any layer. An include is resolved as the compiler does: beside the including file
first, then under each include root.

    scripts/folder_cycles.py [--root DIR]

Prints each cycle with the includes that make it and exits 1; prints nothing and exits 0
when there is none.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCES = ('.c', '.cc', '.cpp', '.h', '.hpp')
# Where a quoted include is looked for after the including file's own folder.
INCLUDE_ROOTS = ('src', 'tests/support')
# Folders whose own folders are layers too (app/bridge, app/shell …).
SPLIT = ('app',)


def layer(root, path):
    """The src/ folder (or src/app folder) a file belongs to, or None for a file outside src/ or
    a test."""
    rel = os.path.relpath(path, os.path.join(root, 'src')).split(os.sep)
    if rel[0] == '..' or len(rel) < 2 or 'tests' in rel[:-1]:
        return None
    if rel[0] in SPLIT and len(rel) > 2:
        return rel[0] + '/' + rel[1]
    return rel[0]


def edges(root):
    """{folder: {included folder: [(file, include line number, included text)]}}"""
    found = {}
    for folder, dirs, files in os.walk(os.path.join(root, 'src')):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            path = os.path.join(folder, name)
            source = layer(root, path)
            if source is None:
                continue
            with open(path, encoding='utf-8', errors='replace') as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    wanted = match.group(1)
                    for base in (folder, *(os.path.join(root, r) for r in INCLUDE_ROOTS)):
                        candidate = os.path.normpath(os.path.join(base, wanted))
                        if os.path.isfile(candidate):
                            target = layer(root, candidate)
                            if target is not None and target != source:
                                found.setdefault(source, {}).setdefault(target, []).append(
                                    (os.path.relpath(path, root), number, wanted))
                            break
    return found


def cycles(graph):
    """The strongly connected groups of more than one folder (Tarjan's algorithm)."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, {})):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                group.append(top)
                if top == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return groups


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
    root = os.path.abspath(parser.parse_args().root)
    graph = edges(root)
    groups = cycles(graph)
    for group in groups:
        print('include cycle between folders of src/: ' + ', '.join(group))
        for source in group:
            for target in sorted(graph[source]):
                if target in group:
                    for path, number, wanted in graph[source][target]:
                        print(f'  {source} -> {target}: {path}:{number} includes "{wanted}"')
    return 1 if groups else 0


if __name__ == '__main__':
    sys.exit(main())
