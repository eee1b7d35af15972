#!/usr/bin/env python3
"""Checks tools/alone-commands.py on a small tree: a source another build compiles first in its
batch is left to that build alone, yet this compiler still checks it through the batch, so that a
warning only this compiler gives (GCC's for an exception caught by value) stops it."""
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
        for name, text in {"lib/Planted.cpp": PLANTED, "lib/Plain.cpp": PLAIN}.items():
            os.makedirs(os.path.join(self.tree, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(self.tree, name), "w") as stream:
                stream.write(text)
        # This compiler's build compiles each source alone; the other build has one batch, the
        # planted source first in it.
        sources = [os.path.join(self.tree, "lib", name) for name in ("Planted.cpp", "Plain.cpp")]
        self.own = self.write_json("build/alone/compile_commands.json", [
            {"directory": self.tree, "file": source,
             "command": f"g++ -Wall -Wextra -Werror -o {source}.o -c {source}"} for source in sources])
        batch = self.write("build/test/lib/Unity/unity_0_cxx.cxx",
                           "".join(f'#include "{source}"\n' for source in sources))
        self.batched = self.write_json("build/test/compdb.json", [
            {"directory": os.path.join(self.tree, "build/test"), "file": batch,
             "command": f"clang++ -c {batch} -o unity_0.o"}])

    def write(self, name, text):
        path = os.path.join(self.tree, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as stream:
            stream.write(text)
        return path

    def write_json(self, name, value):
        return self.write(name, json.dumps(value))

    def commands(self, *extra):
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            status = alone_commands.main([self.own, self.tree, ".", *extra])
        self.assertEqual(status, 0, err.getvalue())
        return [shlex.split(line) for line in out.getvalue().splitlines()]

    def test_alone_without_another_build(self):
        labels = sorted(line[1] for line in self.commands())
        self.assertEqual(labels, ["lib/Plain.cpp", "lib/Planted.cpp"])

    @unittest.skipUnless(shutil.which("g++"), "needs g++")
    def test_a_warning_only_this_compiler_gives_stops_the_batch_the_other_build_compiles(self):
        lines = self.commands("--batched-build", self.batched)
        # The first of the batch is left to the other build alone; the second is compiled alone
        # here; the batch is checked whole with this compiler's command.
        self.assertEqual([line[1] for line in lines],
                         ["lib/Plain.cpp", "lib/Planted.cpp and the 1 after it in its batch"])
        results = {line[1]: subprocess.run(line[2:], cwd=line[0], capture_output=True, text=True)
                   for line in lines}
        self.assertEqual(results["lib/Plain.cpp"].returncode, 0, results["lib/Plain.cpp"].stderr)
        batch = results["lib/Planted.cpp and the 1 after it in its batch"]
        self.assertNotEqual(batch.returncode, 0)
        self.assertIn("catch-value", batch.stderr)
        self.assertIn("Planted.cpp", batch.stderr)

    def test_a_batch_whose_first_source_this_build_lacks_is_refused(self):
        os.remove(self.own)
        self.write_json("build/alone/compile_commands.json", [])
        err = io.StringIO()
        with contextlib.redirect_stdout(io.StringIO()), contextlib.redirect_stderr(err):
            status = alone_commands.main([self.own, self.tree, ".", "--batched-build", self.batched])
        self.assertEqual(status, 1)
        self.assertIn("unity_0_cxx.cxx", err.getvalue())


if __name__ == "__main__":
    unittest.main()
