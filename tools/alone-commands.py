#!/usr/bin/env python3
"""Lists the compiler runs of tools/compile-alone.sh, one a line, quoted for the shell: the folder
to run in, a label, then the command, which only checks (-fsyntax-only).

From the compile commands of build/alone (a build without batches, made with the default
compiler, GCC), each source matching the filter is listed alone, so that a source leaning on what
another source of its batch included is found; a source of the tree matching the filter that no
target of build/alone compiles is refused, as nothing would check it. Given the compile commands
of a batched build made with another compiler (--batched-build, ./test's Clang build), a source
that build compiles first in a batch is left to it alone; each of that build's batch files is
listed once with this compiler's command for its first source, and each source that build
compiles on its own with this compiler's command for it, whatever the filter, so that this
compiler's warnings are given for every source the other build compiles, the test programs'
included.
"""
import argparse
import json
import os
import re
import shlex
import sys

INCLUDE = re.compile(r'#include "([^"]+)"')
SOURCE_SUFFIXES = (".cxx", ".cpp", ".cc")


def batch_sources(path):
    """The sources a batch file includes, in its order."""
    with open(path) as batch:
        return INCLUDE.findall(batch.read())


def is_batch(path):
    return "/Unity/" in path


def tree_sources(root):
    """The sources of the tree, build folders left out: build/ and any folder CMake configured."""
    found = []
    for folder, folders, files in os.walk(root):
        folders[:] = sorted(name for name in folders
                            if not name.startswith(".") and not (folder == root and name == "build")
                            and not os.path.exists(os.path.join(folder, name, "CMakeCache.txt")))
        found.extend(os.path.join(folder, name) for name in sorted(files) if name.endswith(SOURCE_SUFFIXES))
    return found


def entry_path(entry):
    return os.path.join(entry["directory"], entry["file"])


def checking_command(entry, source):
    """The entry's command with the output and dependency files left out, checking `source`."""
    words = entry.get("arguments") or shlex.split(entry["command"])
    kept, skip = [], False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif word not in ("-c", "-MD", "-MMD") and not (word.endswith("ccache") and not kept):
            kept.append(source if word == entry["file"] else word)
    return kept + ["-fsyntax-only"]


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("commands", help="compile_commands.json of the build without batches")
    parser.add_argument("root", help="the source tree")
    parser.add_argument("filter", help="a regular expression: the sources, from the tree, to compile alone")
    parser.add_argument("--batched-build", help="compile commands (ninja -t compdb) of a batched build")
    options = parser.parse_args(arguments)
    root, pattern = options.root, re.compile(options.filter)
    # Each source of build/alone with the entry that compiles it: its own, or its batch's (the
    # test programs' sources compile in batches in every build).
    own = {}
    for entry in json.load(open(options.commands)):
        path = entry_path(entry)
        sources = batch_sources(path) if os.path.relpath(path, root).startswith("build/") else [path]
        for source in sources:
            own.setdefault(os.path.realpath(source), (source, entry))
    uncompiled = [os.path.relpath(source, root) for source in tree_sources(root)
                  if os.path.realpath(source) not in own and pattern.search(os.path.relpath(source, root))]
    if uncompiled:
        print("sources of the tree no target of this build compiles: " + " ".join(uncompiled), file=sys.stderr)
        return 1
    first_in_batch, on_their_own, batches = set(), [], []
    if options.batched_build:
        for entry in json.load(open(options.batched_build)):
            path = entry_path(entry)
            if not path.endswith(SOURCE_SUFFIXES):
                continue
            if is_batch(path):
                sources = batch_sources(path)
                batches.append((path, sources))
                first_in_batch.update(os.path.realpath(source) for source in sources[:1])
            else:
                on_their_own.append(path)
    on_their_own_real = {os.path.realpath(path) for path in on_their_own}
    left_to_the_other_build = 0
    for real, (source, entry) in own.items():
        relative = os.path.relpath(source, root)
        if relative.startswith("build/") or not pattern.search(relative) or real in on_their_own_real:
            continue
        if real in first_in_batch:
            left_to_the_other_build += 1
            continue
        print(shlex.join([entry["directory"], relative] + checking_command(entry, source)))
    unmatched = []
    # The other build compiles these on their own with its compiler only: this one checks each too.
    for path in on_their_own:
        mine = own.get(os.path.realpath(path))
        if mine is None:
            unmatched.append(path)
            continue
        label = f"{os.path.relpath(mine[0], root)}, which the batched build compiles on its own"
        print(shlex.join([mine[1]["directory"], label] + checking_command(mine[1], mine[0])))
    for path, sources in batches:
        first = own.get(os.path.realpath(sources[0])) if sources else None
        if first is None:
            unmatched.append(path)
            continue
        label = f"{os.path.relpath(sources[0], root)} and the {len(sources) - 1} after it in its batch"
        print(shlex.join([first[1]["directory"], label] + checking_command(first[1], path)))
    if left_to_the_other_build:
        print(f"{left_to_the_other_build} sources compile alone, first in a batch, in the batched build",
              file=sys.stderr)
    if unmatched:
        print("sources or batches of the batched build that this build does not compile: " + " ".join(unmatched),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
