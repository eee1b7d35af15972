#!/usr/bin/env python3
"""Checks tools/unreferenced-names.py on small trees written for each case: which names it finds
unused or used only by tests, and its check of them against the kept-names table. The definitions
are given as the tags reader would report them, so the cases need no tags reader."""
import contextlib
import importlib.util
import io
import os
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "unreferenced-names.py")
SPEC = importlib.util.spec_from_file_location("unreferenced_names", SCRIPT)
unreferenced_names = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(unreferenced_names)
Definition = unreferenced_names.Definition

TABLE = "| names | where | why |\n|---|---|---|\n"

# A small library: Unused nothing calls, Probe only a test calls, Used the library calls, and
# a list of modes whose first value the library compares.
FILES = {
    "lib/Api.h": "void Unused();\nint Probe();\nvoid Used();\nenum Mode { kModeA, kModeB };\n",
    "lib/Api.cpp": "void Unused() {}\nint Probe() { return 1; }\nvoid Used() { if (kModeA) {} }\n",
    "lib/Main.cpp": "int main() { Used(); }\n",
    "tests/ApiTest.cpp": "int main() { return Probe(); }\n",
}
DEFINITIONS = {
    "Unused": [Definition("lib/Api.h", 1, "prototype", ""), Definition("lib/Api.cpp", 1, "function", "")],
    "Probe": [Definition("lib/Api.h", 2, "prototype", ""), Definition("lib/Api.cpp", 2, "function", "")],
    "Used": [Definition("lib/Api.h", 3, "prototype", ""), Definition("lib/Api.cpp", 3, "function", "")],
    "kModeA": [Definition("lib/Api.h", 4, "enumerator", "Mode")],
    "kModeB": [Definition("lib/Api.h", 4, "enumerator", "Mode")],
}


class UnreferencedNames(unittest.TestCase):
    def run_on(self, files, definitions, table_rows, *arguments):
        """The exit status and standard output of the tool run in a tree of `files` with a style
        page holding a table of `table_rows`."""
        files = dict(files)
        files["docs/style.md"] = "# Style\n\n" + TABLE + "".join(row + "\n" for row in table_rows) + "\nafter\n"
        saved = (unreferenced_names.tracked, unreferenced_names.definitions, sys.argv, os.getcwd())
        with tempfile.TemporaryDirectory() as tree:
            for path, text in files.items():
                os.makedirs(os.path.join(tree, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(tree, path), "w") as stream:
                    stream.write(text)
            unreferenced_names.tracked = lambda: sorted(files)
            unreferenced_names.definitions = lambda _: definitions
            sys.argv = [SCRIPT, *arguments]
            os.chdir(tree)
            out = io.StringIO()
            try:
                with contextlib.redirect_stdout(out), contextlib.redirect_stderr(io.StringIO()):
                    unreferenced_names.main()
                status = 0
            except SystemExit as end:
                status = end.code or 0
            finally:
                unreferenced_names.tracked, unreferenced_names.definitions, sys.argv = saved[:3]
                os.chdir(saved[3])
        return status, out.getvalue()

    def test_unused_and_test_only_names_each_with_the_row_that_keeps_them(self):
        rows = ["| `Unused` | `lib/` | named by the design |", "| `Api::Probe` | `lib/Api.cpp` | a test's probe |"]
        status, out = self.run_on(FILES, DEFINITIONS, rows)
        self.assertEqual(status, 0, out)
        self.assertEqual(out, "lib/Api.h:1: Unused (prototype): named by the design\n")
        status, out = self.run_on(FILES, DEFINITIONS, rows, "--tests-only")
        self.assertEqual(status, 0, out)
        self.assertEqual(out, "lib/Api.h:2: Probe (prototype): a test's probe\n")

    def test_a_name_no_row_keeps_fails(self):
        status, out = self.run_on(FILES, DEFINITIONS, ["| `Probe` | `lib/` | a test's probe |"])
        self.assertEqual(status, 1)
        self.assertIn("lib/Api.h:1: Unused (prototype): no row of the table in docs/style.md keeps it", out)

    def test_a_row_keeps_a_name_only_where_it_says(self):
        rows = ["| `Unused` | `other/` | named by the design |", "| `Probe` | `lib/` | a test's probe |"]
        status, out = self.run_on(FILES, DEFINITIONS, rows)
        self.assertEqual(status, 1)
        self.assertIn("Unused (prototype): no row", out)
        self.assertIn("docs/style.md:5: Unused is in the table but is no longer unreferenced", out)

    def test_a_kept_name_that_gained_a_user_fails(self):
        rows = ["| `Unused`, `Used` | `lib/` | named by the design |", "| `Probe` | `lib/` | a test's probe |"]
        status, out = self.run_on(FILES, DEFINITIONS, rows)
        self.assertEqual(status, 1)
        self.assertIn("docs/style.md:5: Used is in the table but is no longer unreferenced", out)
        self.assertNotIn("Unused is in the table", out)

    def test_an_enumerator_is_used_with_its_list_and_a_wholly_unused_list_is_listed(self):
        rows = ["| `Unused`, `kLone*` | `lib/` | named by the design |", "| `Probe` | `lib/` | a test's probe |"]
        files = dict(FILES)
        files["lib/Lone.h"] = "enum Lone { kLoneA, kLoneB };\n"
        definitions = dict(DEFINITIONS)
        definitions["kLoneA"] = [Definition("lib/Lone.h", 1, "enumerator", "Lone")]
        definitions["kLoneB"] = [Definition("lib/Lone.h", 1, "enumerator", "Lone")]
        status, out = self.run_on(files, definitions, rows)
        self.assertEqual(status, 0, out)
        self.assertNotIn("kModeB", out)
        self.assertIn("lib/Lone.h:1: kLoneA (enumerator)", out)
        self.assertIn("lib/Lone.h:1: kLoneB (enumerator)", out)

    def test_names_a_macro_pastes_together_are_used(self):
        rows = ["| `Unused`, `Pre_Other` | `lib/` | named by the design |", "| `Probe` | `lib/` | a test's probe |"]
        files = dict(FILES)
        files["lib/Table.cpp"] = "#define ENTRY(id) Pre_##id##Post,\nint table[] = {ENTRY(One)};\n"
        definitions = dict(DEFINITIONS)
        definitions["Pre_OnePost"] = [Definition("lib/Table.h", 1, "variable", "")]
        definitions["Pre_Other"] = [Definition("lib/Table.h", 2, "variable", "")]
        status, out = self.run_on(files, definitions, rows)
        self.assertEqual(status, 0, out)
        self.assertNotIn("Pre_OnePost", out)
        self.assertIn("Pre_Other", out)


if __name__ == "__main__":
    unittest.main()
