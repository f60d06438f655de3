#!/usr/bin/env python3
"""Checks the folder layering: every #include "dir/..." between folders against the table of
allowed edges (src/layering.txt), every edge of the table in use, system headers only in their
folders, and the libraries of the CMake files linking exactly the folders they include. A library
passes a folder on to its users (links it PUBLIC) exactly when one of its headers includes that
folder; the rest it links PRIVATE.
Usage: check_layering.py [source root]. Prints each fault as file:line and exits 1 on any."""

import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
TABLE = os.path.join(ROOT, "src", "layering.txt")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folders():
    """(name, path) of every folder whose code is checked."""
    src = os.path.join(ROOT, "src")
    for name in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, name)):
            yield name, os.path.join(src, name)
    for name, sub in (("server", "src"), ("load", "load")):
        path = os.path.join(ROOT, "server", sub)
        if os.path.isdir(path):
            yield name, path


def read_table(faults):
    allowed, system = {}, []
    with open(TABLE, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip() if not line.lstrip().startswith("<") else line.strip()
            if not line:
                continue
            head, _, rest = line.partition(":")
            if not _:
                faults.append(f"{TABLE}:{number}: not \"folder: folders\"")
            elif head.startswith("<"):
                system.append((head[1:], set(rest.split()), number))
            else:
                allowed[head.strip()] = (set(rest.split()), number)
    return allowed, system


def rel(path):
    return os.path.relpath(path, ROOT)


def check_includes(allowed, system, faults):
    """The edges in use; also fills HEADER_EDGES: (folder, dep) -> the first header line using it."""
    used = set()
    for name, path in folders():
        if name not in allowed:
            faults.append(f"{rel(path)}: the folder \"{name}\" has no line in {rel(TABLE)}")
            continue
        for base, _, files in os.walk(path):
            for file in sorted(files):
                if not file.endswith((".h", ".hpp", ".cpp", ".cc")):
                    continue
                full = os.path.join(base, file)
                with open(full, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        kind, target = m.groups()
                        where = f"{rel(full)}:{number}"
                        if kind == "<":
                            for prefix, owners, _ in system:
                                if target.startswith(prefix) and name not in owners:
                                    faults.append(f"{where}: <{target}> is only for {', '.join(sorted(owners))}, not {name}")
                            continue
                        if "/" not in target:
                            continue  # a file of the same folder
                        dep = target.split("/", 1)[0]
                        if dep == name:
                            continue
                        if dep not in allowed:
                            faults.append(f"{where}: includes \"{target}\" of \"{dep}\", which is no folder of {rel(TABLE)}")
                        elif dep not in allowed[name][0]:
                            faults.append(f"{where}: the edge {name} -> {dep} (\"{target}\") is not allowed by {rel(TABLE)}")
                        else:
                            used.add((name, dep))
                            if file.endswith((".h", ".hpp")):
                                HEADER_EDGES.setdefault((name, dep), where)
    present = {name for name, _ in folders()}
    for name, (deps, number) in sorted(allowed.items()):
        for dep in sorted(deps):
            if name in present and (name, dep) not in used:
                faults.append(f"{rel(TABLE)}:{number}: the edge {name} -> {dep} is allowed but no include uses it")


HEADER_EDGES = {}

# The library of each folder, and the folder a linked library stands for.
LIBRARY_FOLDER = {"sb_server": "server", "sb_window": "desktop"}  # desktop: two libraries
LINKED_FOLDER = {"sb_values_json": "values", "sb_engine": "platform", "sb_server": "server"}
SCOPES = ("PUBLIC", "PRIVATE", "INTERFACE")


def folder_of_library(target):
    if target in LIBRARY_FOLDER:
        return LIBRARY_FOLDER[target]
    return target[3:] if target.startswith("sb_") else None


def check_links(allowed, faults):
    links = {}  # folder -> (linked folders, file:line of its library)
    public = {}  # folder -> {linked folder: scopes it is linked with}
    call = re.compile(r"\b(sb_library|target_link_libraries)\(\s*([\w-]+)\s+([^)]*)\)", re.S)
    for cmake in ("CMakeLists.txt", os.path.join("server", "CMakeLists.txt")):
        text = open(os.path.join(ROOT, cmake), encoding="utf-8").read()
        text = re.sub(r"#[^\n]*", "", text)
        for m in call.finditer(text):
            verb, target, args = m.groups()
            words = args.split()
            if verb == "sb_library":
                words = words[1:]  # the folder
            folder = folder_of_library(target)
            if folder not in allowed or folder == "engine":
                continue  # tests, tools and the engine (the implementation of platform)
            line = text.count("\n", 0, m.start()) + 1
            entry = links.setdefault(folder, (set(), f"{cmake}:{line}"))
            scope = "PUBLIC"  # the plain signature and sb_library's leading words pass links on
            for w in words:
                if w in SCOPES:
                    scope = w
                elif w.startswith("sb_") and not w.startswith("sb_test"):
                    dep = LINKED_FOLDER.get(w, w[3:])
                    if dep == folder:
                        continue  # the folder's other library
                    entry[0].add(dep)
                    public.setdefault(folder, {}).setdefault(dep, set()).add(scope)
    for folder, (linked, where) in sorted(links.items()):
        deps = allowed[folder][0]
        for extra in sorted(linked - deps):
            faults.append(f"{where}: the library of {folder} links {extra}, which {folder} does not include")
        for missing in sorted(deps - linked - {"platform"}):
            faults.append(f"{where}: {folder} includes {missing} but its library does not link it")
        # Each library exports its own folder's headers alone: what its users see of other folders
        # is what it links PUBLIC, so that must be what its headers include.
        for dep, scopes in sorted(public.get(folder, {}).items()):
            header = HEADER_EDGES.get((folder, dep))
            if header and "PUBLIC" not in scopes:
                faults.append(f"{header}: a header of {folder} includes {dep}, but its library links {dep} PRIVATE")
            elif not header and "PUBLIC" in scopes:
                faults.append(f"{where}: the library of {folder} links {dep} PUBLIC, but no header of "
                              f"{folder} includes {dep} (link it PRIVATE)")


def main():
    faults = []
    allowed, system = read_table(faults)
    check_includes(allowed, system, faults)
    check_links(allowed, faults)
    for f in faults:
        print(f)
    if not faults:
        print(f"layering: {len(allowed)} folders, every include between them allowed by {rel(TABLE)}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
