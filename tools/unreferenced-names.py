#!/usr/bin/env python3
"""Lists the names the product defines that nothing uses, and those only tests use, each with the
row of the kept-names table in docs/style.md that keeps it; fails on a name no row keeps and on a
name the table keeps that is in use.

Usage: tools/unreferenced-names.py [--tests-only] [--count]

Definitions come from Universal Ctags (apt package universal-ctags) over the tracked C++ files;
a use is any other occurrence of the name as a whole word in a tracked source, build, script or
data file (docs/ and binary content excepted). A name whose every occurrence in the product is one
of its own definitions or declarations is unreferenced; with --tests-only, the names that besides
those occur only in tests/, bench/ or fuzz/ are listed instead; --count prints only how many.
A static_assert counts as a use, and so
does a macro's `Prefix##name##Suffix` for every name of that form. Enum types whose values are used
and unnamed scopes are left out, and so is an enumerator of a list another of whose values the
product uses: the list is used as a whole. A word match is generous: a name shared by two things counts as used when either
is, so the lists hold what is surely unused, not all of it.

The table is the one in docs/style.md headed "| names | where | why |": its first column holds
the kept names in backticks (`Class::Name` keeps Name; `Prefix*` keeps every name so starting),
its second the files or folders, in backticks, the names are defined in. The exit status is 1
when a listed name has no row, or a name of the table is in neither list.
"""
import collections
import fnmatch
import re
import signal
import subprocess
import sys

TEST_FOLDERS = ("tests/", "bench/", "fuzz/")
CODE = (".h", ".cpp", ".inl", ".hpp")
NOT_TEXT = (".md", ".png", ".dds", ".wav", ".ogg", ".bin", ".sxpk", ".jpg", ".ttf", ".bank", ".dat")
KINDS = {"function", "prototype", "member", "variable", "class", "struct", "enumerator", "typedef", "union"}
TABLE_PAGE = "docs/style.md"
TABLE_HEAD = re.compile(r"^\|\s*names\s*\|\s*where\s*\|\s*why\s*\|\s*$")

Definition = collections.namedtuple("Definition", "path line kind scope")


# A reader that stops early (head) ends the listing quietly, as for any other command.
signal.signal(signal.SIGPIPE, signal.SIG_DFL)

def tracked():
    out = subprocess.run(["git", "ls-files"], capture_output=True, text=True, check=True).stdout
    return [f for f in out.split("\n") if f]


def definitions(files):
    code = "\n".join(f for f in files if f.endswith(CODE))
    out = subprocess.run(["ctags", "--languages=C++", "--kinds-C++=+p-l", "-x", "--_xformat=%N\t%K\t%n\t%F\t%s\t%C",
                          "-L", "-"], input=code, capture_output=True, text=True, check=True).stdout
    defs = collections.defaultdict(list)
    for line in out.split("\n"):
        parts = line.split("\t", 5)
        if len(parts) < 6 or not parts[2].isdigit() or parts[1] not in KINDS:
            continue
        name, kind, number, path, scope, text = parts
        # Ctags reads `static_assert(Check(), ...)` as a declaration of Check: it is a use.
        if kind == "prototype" and text.lstrip().startswith("static_assert("):
            continue
        if re.fullmatch(r"[A-Za-z_]\w*", name) and not name.startswith("__anon") and name != "main":
            defs[name].append(Definition(path, int(number), kind, scope))
    return defs


def occurrences(files):
    """Word counts in the product and in the tests, and the prefixes the product pastes names from."""
    product, tests, pasted = collections.Counter(), collections.Counter(), set()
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
        if f.endswith(CODE) and not f.startswith(TEST_FOLDERS):
            for prefix, suffix in re.findall(r"\b([A-Za-z_]\w*)\s*##\s*\w+(?:\s*##\s*(\w+))?", text):
                pasted.add(prefix + "*" + suffix)
    return product, tests, pasted


def unreferenced(defs, product, tests, pasted):
    """The names nothing uses and those only tests use, as lists of (path, line, name, kind, every
    file defining the name)."""
    unused, tests_only = [], []
    for name, places in defs.items():
        own = [p for p in places if not p.path.startswith(TEST_FOLDERS)]
        if not own or product[name] > len(own) or any(fnmatch.fnmatchcase(name, form) for form in pasted):
            continue
        used_by_tests = tests[name] > len(places) - len(own)
        (tests_only if used_by_tests else unused).append(
            (own[0].path, own[0].line, name, own[0].kind, own[0].scope, {p.path for p in own}))
    # An enumerator is one value of its list: when the product uses another value of that list,
    # the list is in use, whichever of its values the data or a comparison brings.
    listed = collections.defaultdict(list)
    for name, places in defs.items():
        for p in places:
            if p.kind == "enumerator" and not p.path.startswith(TEST_FOLDERS):
                listed[(p.path, p.scope)].append(name)
    found = {entry[2] for entry in unused + tests_only}

    def list_in_use(entry):
        path, _, name, kind, scope, _ = entry
        return kind == "enumerator" and any(other not in found for other in listed[(path, scope)] if other != name)

    keep = lambda entries: sorted((e[0], e[1], e[2], e[3], e[5]) for e in entries if not list_in_use(e))
    return keep(unused), keep(tests_only)


def table():
    """The kept-names table's rows as (names, places, why, line of the page)."""
    rows = []
    with open(TABLE_PAGE) as page:
        lines = page.read().split("\n")
    start = next((i for i, line in enumerate(lines) if TABLE_HEAD.match(line)), None)
    if start is None:
        sys.stderr.write(f"unreferenced-names.py: {TABLE_PAGE} holds no table headed | names | where | why |\n")
        sys.exit(1)
    for number in range(start + 2, len(lines)):
        line = lines[number]
        if not line.startswith("|"):
            break
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 3:
            sys.stderr.write(f"unreferenced-names.py: {TABLE_PAGE}:{number + 1}: a row has three cells\n")
            sys.exit(1)
        names = [token.split("::")[-1] for token in re.findall(r"`([^`]+)`", cells[0])]
        places = re.findall(r"`([^`]+)`", cells[1])
        rows.append((names, places, cells[2], number + 1))
    return rows


def keeping_row(rows, paths, name):
    """The first row keeping `name` defined in `paths`, or None."""
    for row in rows:
        names, places, _, _ = row
        if any(fnmatch.fnmatchcase(name, kept) for kept in names) and any(
                path == place or path.startswith(place.rstrip("/") + "/") for path in paths for place in places):
            return row
    return None


def main():
    if any(arg in ("--help", "-h") for arg in sys.argv[1:]):
        print(__doc__.strip())
        return
    unknown = [arg for arg in sys.argv[1:] if arg not in ("--tests-only", "--count")]
    if unknown:
        sys.stderr.write(__doc__.split("\n\n")[1] + "\nunreferenced-names.py: unknown argument " + unknown[0] + "\n")
        sys.exit(2)
    files = tracked()
    unused, tests_only = unreferenced(definitions(files), *occurrences(files))
    rows = table()
    found = tests_only if "--tests-only" in sys.argv else unused
    if "--count" in sys.argv:
        print(len(found))
        return
    failed = False
    for path, line, name, kind, paths in found:
        row = keeping_row(rows, paths, name)
        if row:
            print(f"{path}:{line}: {name} ({kind}): {row[2]}")
        else:
            print(f"{path}:{line}: {name} ({kind}): no row of the table in {TABLE_PAGE} keeps it")
            failed = True
    for names, places, _, number in rows:
        for kept in names:
            if not any(keeping_row([([kept], places, "", number)], paths, name)
                       for _, _, name, _, paths in unused + tests_only):
                print(f"{TABLE_PAGE}:{number}: {kept} is in the table but is no longer unreferenced")
                failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
