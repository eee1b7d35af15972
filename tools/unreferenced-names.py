#!/usr/bin/env python3
"""Lists the names the product defines that nothing uses, and those only tests use.

Usage: tools/unreferenced-names.py [--tests-only] [--count]

Definitions come from Universal Ctags (apt package universal-ctags) over the tracked C++ files;
a use is any other occurrence of the name as a whole word in a tracked source, build, script or
data file (docs/ and binary content excepted). A name whose every occurrence in the product is one
of its own definitions or declarations is unreferenced; with --tests-only, the names that besides
those occur only in tests/, bench/ or fuzz/ are listed instead. A static_assert counts as a use. Enum types whose values are used
and unnamed scopes are left out. A word match is generous: a name shared by two things counts as
used when either is, so the lists hold what is surely unused, not all of it.
"""
import collections
import re
import subprocess
import sys

TEST_FOLDERS = ("tests/", "bench/", "fuzz/")
CODE = (".h", ".cpp", ".inl", ".hpp")
NOT_TEXT = (".md", ".png", ".dds", ".wav", ".ogg", ".bin", ".sxpk", ".jpg", ".ttf", ".bank", ".dat")
KINDS = {"function", "prototype", "member", "variable", "class", "struct", "enumerator", "typedef", "union"}


def tracked():
    out = subprocess.run(["git", "ls-files"], capture_output=True, text=True, check=True).stdout
    return [f for f in out.split("\n") if f]


def definitions(files):
    code = "\n".join(f for f in files if f.endswith(CODE))
    out = subprocess.run(["ctags", "--languages=C++", "--kinds-C++=+p-l", "-x", "-L", "-"], input=code,
                         capture_output=True, text=True, check=True).stdout
    defs = collections.defaultdict(list)
    for line in out.split("\n"):
        parts = line.split(None, 4)
        if len(parts) < 4 or not parts[2].isdigit() or parts[1] not in KINDS:
            continue
        # Ctags reads `static_assert(Check(), ...)` as a declaration of Check: it is a use.
        if parts[1] == "prototype" and len(parts) > 4 and parts[4].lstrip().startswith("static_assert("):
            continue
        name = parts[0]
        if re.fullmatch(r"[A-Za-z_]\w*", name) and not name.startswith("__anon") and name != "main":
            defs[name].append((parts[3], int(parts[2]), parts[1]))
    return defs


def occurrences(files):
    product, tests = collections.Counter(), collections.Counter()
    word = re.compile(r"[A-Za-z_]\w*")
    for f in files:
        if f.startswith("docs/") or f.endswith(NOT_TEXT):
            continue
        try:
            with open(f, errors="replace") as stream:
                text = stream.read()
        except OSError:
            continue
        if "\0" in text[:1024]:
            continue
        (tests if f.startswith(TEST_FOLDERS) else product).update(word.findall(text))
    return product, tests


def main():
    if any(arg in ("--help", "-h") for arg in sys.argv[1:]):
        print(__doc__.strip())
        return
    unknown = [arg for arg in sys.argv[1:] if arg not in ("--tests-only", "--count")]
    if unknown:
        sys.stderr.write(__doc__.split("\n\n")[1] + "\nunreferenced-names.py: unknown argument " + unknown[0] + "\n")
        sys.exit(2)
    tests_only = "--tests-only" in sys.argv
    files = tracked()
    defs = definitions(files)
    product, tests = occurrences(files)
    found = []
    for name, places in defs.items():
        own = [p for p in places if not p[0].startswith(TEST_FOLDERS)]
        if not own or product[name] > len(own):
            continue
        used_by_tests = tests[name] > len(places) - len(own)
        if used_by_tests == tests_only:
            found.append((own[0][0], own[0][1], name, own[0][2]))
    if "--count" in sys.argv:
        print(len(found))
        return
    for path, line, name, kind in sorted(found):
        print(f"{path}:{line}: {name} ({kind})")


if __name__ == "__main__":
    main()
