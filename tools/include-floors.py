#!/usr/bin/env python3
"""Draws the include graph between the folders under a root folder and checks it against floors.

Usage: tools/include-floors.py [--tree DIR] [--arrows] <root folder> [<floor file>]

Each folder under the root that holds C++ sources is a room; an include of a file in another
room is an arrow between the two rooms. Includes are read as the project writes them, with
paths from the tree's root ("sound/engine/base/SxTypes.h"), else relative to the including file;
includes of files outside the root are not arrows.

The floor file gives every room a floor, one "<floor> <folder>" a line (a whole number, 0 the
lowest; the folder from the tree's root; "#" starts a comment). A room may include from its own
floor and those below it. The check fails when an arrow runs up, when rooms include each other
round a cycle (on one floor or not), when a room has no floor, or when the file names a folder
twice or one that holds no sources. Folders outside the root are read and left alone, so that
one file can give the floors of a tree whose parts are checked one root at a time.

It also fails on a definition that runs up: a function declared in a header of one room and
defined in a room on a higher floor, which a lower room calls with no include to show it. Such a
call is declared where its definition's floor can be seen, or made a seam the higher room
installs. Declarations and definitions are read by Universal Ctags (apt package
universal-ctags) and matched by their scope and name.

Without a floor file it only draws the graph and fails on cycles.

  --tree DIR   the tree the paths start from (default: the folder above this script's)
  --arrows     also list every arrow with its number of includes

Prints the counts, then each arrow up, each definition up and each cycle with a file and line that
makes it. Exits 0
when the graph holds, 1 when it does not, 2 on a bad command line or a floor file it refuses.
"""
import collections
import os
import re
import subprocess
import sys

SOURCES = (".h", ".hpp", ".inl", ".cpp", ".c")
INCLUDE = re.compile(r'\s*#\s*include\s*"([^"]+)"')


class Refusal(Exception):
    pass


def usage(stream, whole=False):
    stream.write((__doc__ if whole else __doc__.split("\n\n")[1]) + "\n")


def rooms_and_includes(tree, root):
    """The rooms under root (folders from the tree's root) and, for each source, its includes."""
    rooms = set()
    includes = []  # (from room, to room, "file:line")
    files = {}
    for folder, subfolders, names in os.walk(os.path.join(tree, root)):
        subfolders.sort()
        room = os.path.relpath(folder, tree)
        for name in sorted(names):
            if name.endswith(SOURCES):
                rooms.add(room)
                files[os.path.join(room, name)] = room
    for path, room in sorted(files.items()):
        with open(os.path.join(tree, path), encoding="utf-8", errors="replace") as stream:
            for number, line in enumerate(stream, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                local = os.path.normpath(os.path.join(room, target))
                target = target if target in files else local
                if target in files and files[target] != room:
                    includes.append((room, files[target], f"{path}:{number}"))
    return rooms, includes, files


def definitions_up(tree, files, floors):
    """Each function declared in a header of one room and defined in a room on a higher floor:
    (name with its scope, declaring room, "file:line", defining room, "file:line")."""
    try:
        out = subprocess.run(["ctags", "--languages=C++", "--kinds-C++=+p-l", "-x", "--_xformat=%N\t%K\t%n\t%F\t%s",
                              "-L", "-"], input="\n".join(sorted(files)), capture_output=True, text=True, cwd=tree,
                             check=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        raise Refusal(f"reading the definitions needs Universal Ctags (apt package universal-ctags): {error}")
    declared = collections.defaultdict(list)
    defined = []
    for line in out.split("\n"):
        parts = line.split("\t")
        if len(parts) != 5 or not parts[2].isdigit() or parts[3] not in files or "__anon" in parts[4]:
            continue
        name, kind, number, path, scope = parts
        key = f"{scope}::{name}" if scope else name
        where = (files[path], f"{path}:{number}")
        if kind == "prototype" and path.endswith((".h", ".hpp", ".inl")):
            declared[key].append(where)
        elif kind == "function":
            defined.append((key, where))
    found = set()
    for key, (room, where) in defined:
        if room not in floors:
            continue
        for lower, declaration in declared[key]:
            if lower in floors and floors[lower] < floors[room]:
                found.add((key, lower, declaration, room, where))
    return sorted(found)


def holds_sources(tree, folder):
    try:
        return any(name.endswith(SOURCES) for name in os.listdir(os.path.join(tree, folder)))
    except (OSError, ValueError):  # ValueError: a name holding a NUL
        return False


def read_floors(path, tree, rooms):
    floors = {}
    try:
        with open(path, encoding="utf-8") as stream:
            lines = stream.read().split("\n")
    except (OSError, UnicodeDecodeError) as error:
        raise Refusal(f"{path}: cannot be read: {error}")
    for number, line in enumerate(lines, 1):
        fields = line.split("#", 1)[0].split()
        if not fields:
            continue
        where = f"{path}:{number}"
        if len(fields) != 2:
            raise Refusal(f"{where}: expected \"<floor> <folder>\", found {line.strip()!r}")
        floor, folder = fields
        if not re.fullmatch(r"\d{1,4}", floor):
            raise Refusal(f"{where}: folder {folder}: floor {floor!r} is not a whole number from 0 to 9999")
        folder = os.path.normpath(folder)
        if folder in floors:
            raise Refusal(f"{where}: folder {folder}: given a floor twice")
        if folder not in rooms and (folder.startswith("..") or not holds_sources(tree, folder)):
            raise Refusal(f"{where}: folder {folder}: holds no sources")
        floors[folder] = int(floor)
    return floors


def cycles(rooms, arrows):
    """The groups of rooms that include each other round a cycle, each with one such cycle."""
    out = collections.defaultdict(set)
    for (source, target) in arrows:
        out[source].add(target)
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(room):  # Tarjan's strongly connected components, without recursion
        work = [(room, iter(sorted(out[room])))]
        index[room] = low[room] = len(index)
        stack.append(room)
        on_stack.add(room)
        while work:
            node, targets = work[-1]
            for target in targets:
                if target not in index:
                    index[target] = low[target] = len(index)
                    stack.append(target)
                    on_stack.add(target)
                    work.append((target, iter(sorted(out[target]))))
                    break
                if target in on_stack:
                    low[node] = min(low[node], index[target])
            else:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    group = []
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        group.append(member)
                        if member == node:
                            break
                    if len(group) > 1:
                        groups.append(sorted(group))

    for room in sorted(rooms):
        if room not in index:
            visit(room)
    return [(group, shortest_cycle(group[0], set(group), out)) for group in sorted(groups)]


def shortest_cycle(start, group, out):
    previous = {start: None}
    queue = collections.deque([start])
    while queue:
        room = queue.popleft()
        for target in sorted(out[room] & group):
            if target == start:
                path = [room]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if target not in previous:
                previous[target] = room
                queue.append(target)
    return [start]


def check(tree, root, floor_file, list_arrows):
    if not os.path.isdir(os.path.join(tree, root)):
        raise Refusal(f"{root}: no such folder under {tree}")
    rooms, includes, files = rooms_and_includes(tree, root)
    floors = read_floors(floor_file, tree, rooms) if floor_file else None
    arrows = collections.defaultdict(list)
    for source, target, where in includes:
        arrows[(source, target)].append(where)
    faults = 0
    lines = []
    up = []
    if floors is not None:
        for room in sorted(rooms - floors.keys()):
            lines.append(f"no floor: {room}")
            faults += 1
        up = [a for a in sorted(arrows) if a[0] in floors and a[1] in floors and floors[a[1]] > floors[a[0]]]
        for source, target in up:
            where = arrows[(source, target)]
            lines.append(f"up: {source} ({floors[source]}) -> {target} ({floors[target]}), "
                         f"{len(where)} includes: {', '.join(where)}")
        faults += len(up)
        defined_up = definitions_up(tree, files, floors)
        for key, lower, declaration, room, where in defined_up:
            lines.append(f"definition up: {key} declared in {lower} ({floors[lower]}) at {declaration}, "
                         f"defined in {room} ({floors[room]}) at {where}")
        faults += len(defined_up)
    found = cycles(rooms, arrows)
    for group, path in found:
        steps = ", ".join(f"{a} -> {b} at {arrows[(a, b)][0]}" for a, b in zip(path, path[1:]))
        lines.append(f"cycle of {len(group)} rooms ({' '.join(group)}): {steps}")
    faults += len(found)
    counts = f"{root}: {len(rooms)} rooms, {len(arrows)} arrows ({len(includes)} includes)"
    if floors is not None:
        counts += f", {len(up)} up"
    counts += f", {len(found)} cycles"
    if floors is not None:
        counts += f", {len(defined_up)} definitions up"
    print(counts)
    if list_arrows:
        for (source, target), where in sorted(arrows.items()):
            print(f"arrow: {source} -> {target}, {len(where)} includes")
    for line in lines:
        print(line)
    return 1 if faults else 0


def main(argv):
    tree = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    list_arrows = False
    positional = []
    arguments = iter(argv)
    for argument in arguments:
        if argument in ("-h", "--help"):
            usage(sys.stdout, whole=True)
            return 0
        if argument == "--arrows":
            list_arrows = True
        elif argument == "--tree":
            tree = next(arguments, None)
            if tree is None:
                sys.stderr.write("--tree needs a folder\n")
                usage(sys.stderr)
                return 2
        elif argument.startswith("-"):
            sys.stderr.write(f"unknown option {argument}\n")
            usage(sys.stderr)
            return 2
        else:
            positional.append(argument)
    if len(positional) not in (1, 2):
        usage(sys.stderr)
        return 2
    try:
        return check(tree, os.path.normpath(positional[0]), positional[1] if len(positional) > 1 else None,
                     list_arrows)
    except Refusal as refusal:
        sys.stderr.write(f"{refusal}\n")
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
