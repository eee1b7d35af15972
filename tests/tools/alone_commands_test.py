#!/usr/bin/env python3
"""Checks tools/alone-commands.py on a small tree: a source another build compiles first in its
batch is left to that build alone, yet this compiler still checks it through the batch, and a
source that build compiles on its own is checked here too, whatever the filter, so that a warning
only this compiler gives (GCC's for an exception caught by value) stops either; a source of the
tree that no target of this build compiles is refused, as nothing would check it."""
import contextlib
import importlib.util
import io
import json
import os
import shlex
import shutil
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "alone-commands.py")
SPEC = importlib.util.spec_from_file_location("alone_commands", SCRIPT)
alone_commands = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(alone_commands)

PLANTED = "#include <exception>\nint Planted() {\n    try { throw 1; } catch (std::exception e) { return 1; }\n    return 0;\n}\n"
PLAIN = "int Plain() { return 2; }\n"


class AloneCommands(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tree)
        for name, text in {"lib/Planted.cpp": PLANTED, "lib/Plain.cpp": PLAIN, "app/main.cpp": PLANTED}.items():
            self.write(name, text)
        # This compiler's build compiles each source alone; the other build has one batch, the
        # planted source first in it, and compiles the program's planted main on its own.
        sources = [os.path.join(self.tree, "lib", name) for name in ("Planted.cpp", "Plain.cpp")]
        main = os.path.join(self.tree, "app/main.cpp")
        self.own = self.write_json("build/alone/compile_commands.json", [
            {"directory": self.tree, "file": source,
             "command": f"g++ -Wall -Wextra -Werror -o {source}.o -c {source}"} for source in sources + [main]])
        batch = self.write("build/test/lib/Unity/unity_0_cxx.cxx",
                           "".join(f'#include "{source}"\n' for source in sources))
        self.batched = self.write_json("build/test/compdb.json", [
            {"directory": os.path.join(self.tree, "build/test"), "file": batch,
             "command": f"clang++ -c {batch} -o unity_0.o"},
            {"directory": os.path.join(self.tree, "build/test"), "file": main,
             "command": f"clang++ -c {main} -o main.o"}])

    def write(self, name, text):
        path = os.path.join(self.tree, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as stream:
            stream.write(text)
        return path

    def write_json(self, name, value):
        return self.write(name, json.dumps(value))

    def run_main(self, *arguments):
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            status = alone_commands.main([self.own, self.tree, *arguments])
        return status, out.getvalue(), err.getvalue()

    def commands(self, *arguments):
        status, out, err = self.run_main(*arguments)
        self.assertEqual(status, 0, err)
        return [shlex.split(line) for line in out.splitlines()]

    def test_alone_without_another_build(self):
        labels = sorted(line[1] for line in self.commands("."))
        self.assertEqual(labels, ["app/main.cpp", "lib/Plain.cpp", "lib/Planted.cpp"])

    @unittest.skipUnless(shutil.which("g++"), "needs g++")
    def test_a_warning_only_this_compiler_gives_stops_what_the_other_build_compiles(self):
        on_its_own = "app/main.cpp, which the batched build compiles on its own"
        batch = "lib/Planted.cpp and the 1 after it in its batch"
        # The first of the batch is left to the other build alone; the second is compiled alone
        # here; the batch is checked whole with this compiler's command, and the source the other
        # build compiles on its own alone, even where the filter leaves it out.
        for filter in (".", "^lib/"):
            with self.subTest(filter=filter):
                lines = self.commands(filter, "--batched-build", self.batched)
                self.assertEqual([line[1] for line in lines], ["lib/Plain.cpp", on_its_own, batch])
                results = {line[1]: subprocess.run(line[2:], cwd=line[0], capture_output=True, text=True)
                           for line in lines}
                self.assertEqual(results["lib/Plain.cpp"].returncode, 0, results["lib/Plain.cpp"].stderr)
                for label, source in ((batch, "Planted.cpp"), (on_its_own, "main.cpp")):
                    self.assertNotEqual(results[label].returncode, 0, label)
                    self.assertIn("catch-value", results[label].stderr)
                    self.assertIn(source, results[label].stderr)

    def test_a_source_of_the_tree_no_target_compiles_is_refused(self):
        self.write("fuzz/core/forgotten.cpp", PLAIN)
        status, _, err = self.run_main(".")
        self.assertEqual(status, 1)
        self.assertIn("fuzz/core/forgotten.cpp", err)
        # The filter leaves it out; a configured build folder's sources are no sources of the tree.
        self.assertEqual(sorted(line[1] for line in self.commands("^lib/")), ["lib/Plain.cpp", "lib/Planted.cpp"])
        self.write("elsewhere/CMakeCache.txt", "")
        self.write("elsewhere/CMakeFiles/probe.cpp", PLAIN)
        self.write("build/other/probe.cpp", PLAIN)
        os.remove(os.path.join(self.tree, "fuzz/core/forgotten.cpp"))
        self.assertEqual(len(self.commands(".")), 3)

    def test_what_the_other_build_compiles_and_this_one_does_not_is_refused(self):
        self.write_json("build/alone/compile_commands.json", [])
        # The filter keeps the tree's sources, which no target compiles now, out of the way.
        status, _, err = self.run_main("^none/", "--batched-build", self.batched)
        self.assertEqual(status, 1)
        self.assertIn("unity_0_cxx.cxx", err)
        self.assertIn("app/main.cpp", err)


if __name__ == "__main__":
    unittest.main()
