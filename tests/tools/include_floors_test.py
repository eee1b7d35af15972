#!/usr/bin/env python3
"""Checks tools/include-floors.py on small trees written for each case: what it counts, the arrows
up, the definitions up and the cycles it finds, and the floor files it refuses."""
import contextlib
import importlib.util
import io
import os
import random
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "include-floors.py")
SPEC = importlib.util.spec_from_file_location("include_floors", SCRIPT)
include_floors = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(include_floors)


def run(arguments):
    """The script's exit status, standard output and standard error for these arguments."""
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        status = include_floors.main(arguments)
    return status, out.getvalue(), err.getvalue()

# Three rooms under "lib": base at the bottom, mid above it, top above both.
LAYERED = {
    "lib/base/Types.h": "",
    "lib/base/Types.cpp": '#include "lib/base/Types.h"\n',
    "lib/mid/Mixer.h": '#include "lib/base/Types.h"\n#include <vector>\n',
    "lib/mid/Mixer.cpp": '#include "lib/mid/Mixer.h"\n#include "core/Logger.h"\n',
    "lib/top/Api.cpp": '#include "lib/mid/Mixer.h"\n#include "../base/Types.h"\n',
}
FLOORS = "# lowest first\n0 lib/base\n1 lib/mid\n2 lib/top  # the API\n"


class IncludeFloors(unittest.TestCase):
    def run_on(self, files, floors=None, root="lib", extra=()):
        with tempfile.TemporaryDirectory() as tree:
            for path, text in files.items():
                os.makedirs(os.path.join(tree, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(tree, path), "w") as stream:
                    stream.write(text)
            arguments = ["--tree", tree, *extra, root]
            if floors is not None:
                with open(os.path.join(tree, "floors.txt"), "wb") as stream:
                    stream.write(floors.encode() if isinstance(floors, str) else floors)
                arguments.append(os.path.join(tree, "floors.txt"))
            status, out, err = run(arguments)
            return status, out.replace(tree + "/", ""), err.replace(tree + "/", "")

    def test_layered_tree_holds_and_is_counted(self):
        status, out, _ = self.run_on(LAYERED, FLOORS, extra=["--arrows"])
        self.assertEqual(status, 0, out)
        # The relative include counts as top -> base; includes of the room itself and outside do not.
        self.assertIn("lib: 3 rooms, 3 arrows (3 includes), 0 up, 0 cycles", out)
        self.assertIn("arrow: lib/top -> lib/base, 1 includes", out)

    def test_arrow_up_is_named_with_its_file_and_line(self):
        files = dict(LAYERED)
        files["lib/base/Types.cpp"] += '#include "lib/top/Api.cpp"\n'
        status, out, _ = self.run_on(files, FLOORS)
        self.assertEqual(status, 1)
        self.assertIn("up: lib/base (0) -> lib/top (2), 1 includes: lib/base/Types.cpp:2", out)

    def test_cycle_on_one_floor_fails_though_nothing_runs_up(self):
        files = dict(LAYERED)
        files["lib/base/Types.cpp"] += '#include "lib/mid/Mixer.h"\n'
        status, out, _ = self.run_on(files, "0 lib/base\n0 lib/mid\n1 lib/top\n")
        self.assertEqual(status, 1)
        self.assertIn("0 up, 1 cycles", out)
        self.assertIn("cycle of 2 rooms (lib/base lib/mid): lib/base -> lib/mid at lib/base/Types.cpp:2, "
                      "lib/mid -> lib/base at lib/mid/Mixer.h:1", out)

    def test_definitions_that_run_up_fail_with_both_places(self):
        # Each case adds files to the layered tree; None: the tree holds.
        cases = [
            ("a free function declared low, defined high",
             {"lib/base/Calls.h": "namespace lib {\nint Count();\n}\n",
              "lib/top/Calls.cpp": "namespace lib {\nint Count() { return 1; }\n}\n"},
             "definition up: lib::Count declared in lib/base (0) at lib/base/Calls.h:2, "
             "defined in lib/top (2) at lib/top/Calls.cpp:2"),
            ("a member declared low, defined a floor up",
             {"lib/base/Mix.h": "namespace lib {\nclass Mix {\npublic:\n    void Run();\n};\n}\n",
              "lib/mid/Mix.cpp": "namespace lib {\nvoid Mix::Run() {}\n}\n"},
             "definition up: lib::Mix::Run declared in lib/base (0) at lib/base/Mix.h:4, "
             "defined in lib/mid (1) at lib/mid/Mix.cpp:2"),
            ("declared and defined on one floor",
             {"lib/mid/Calls.h": "int Count();\n", "lib/mid/Calls.cpp": "int Count() { return 1; }\n"}, None),
            ("declared high, defined low",
             {"lib/top/Calls.h": "int Count();\n", "lib/base/Calls.cpp": "int Count() { return 1; }\n"}, None),
            ("one name in two scopes",
             {"lib/base/Calls.h": "namespace low {\nint Count();\n}\n",
              "lib/top/Calls.cpp": "namespace high {\nint Count() { return 1; }\n}\n"}, None),
            ("a helper of one file named as a low declaration",
             {"lib/base/Calls.h": "int Count();\n",
              "lib/top/Calls.cpp": "namespace {\nint Count() { return 1; }\n}\n"}, None),
        ]
        for what, added, message in cases:
            with self.subTest(what):
                status, out, _ = self.run_on({**LAYERED, **added}, FLOORS)
                if message is None:
                    self.assertEqual(status, 0, out)
                    self.assertIn("0 definitions up", out)
                else:
                    self.assertEqual(status, 1, out)
                    self.assertIn("1 definitions up", out)
                    self.assertIn(message, out)

    def test_without_floor_file_only_cycles_fail(self):
        self.assertEqual(self.run_on(LAYERED)[0], 0)
        files = dict(LAYERED)
        files["lib/base/Types.h"] = '#include "lib/top/Api.cpp"\n'
        status, out, _ = self.run_on(files)
        self.assertEqual(status, 1)
        self.assertIn("cycle of 3 rooms", out)

    def test_floors_of_folders_outside_the_root_are_left_alone(self):
        files = dict(LAYERED)
        files["other/Tool.cpp"] = '#include "lib/top/Api.cpp"\n'
        status, out, _ = self.run_on(files, FLOORS + "0 other\n")
        self.assertEqual(status, 0, out)
        self.assertIn("lib: 3 rooms", out)

    def test_room_without_floor_fails(self):
        status, out, _ = self.run_on(LAYERED, "0 lib/base\n1 lib/mid\n")
        self.assertEqual(status, 1)
        self.assertIn("no floor: lib/top", out)

    def test_refused_floor_files_name_file_line_and_folder(self):
        cases = [
            ("0 lib/base\nlow lib/mid\n", "floors.txt:2: folder lib/mid: floor 'low' is not a whole number"),
            ("-1 lib/base\n", "floors.txt:1: folder lib/base: floor '-1' is not a whole number"),
            ("nan lib/base\n", "floors.txt:1: folder lib/base: floor 'nan'"),
            ("inf lib/base\n", "floors.txt:1: folder lib/base: floor 'inf'"),
            ("1.5 lib/base\n", "floors.txt:1: folder lib/base: floor '1.5'"),
            ("99999 lib/base\n", "floors.txt:1: folder lib/base: floor '99999'"),
            ("0 lib/base\n1 lib/base\n", "floors.txt:2: folder lib/base: given a floor twice"),
            ("0 lib/gone\n", "floors.txt:1: folder lib/gone: holds no sources"),
            ("0 lib\n", "floors.txt:1: folder lib: holds no sources"),
            ("0 ../lib/base\n", "floors.txt:1: folder ../lib/base: holds no sources"),
            ("0\n", "floors.txt:1: expected \"<floor> <folder>\""),
            ("0 lib/base extra\n", "floors.txt:1: expected \"<floor> <folder>\""),
            (b"0 lib/base\n\xff\xfe\n", "floors.txt: cannot be read"),
        ]
        for floors, message in cases:
            with self.subTest(floors=floors):
                status, out, err = self.run_on(LAYERED, floors)
                self.assertEqual(status, 2, out)
                self.assertIn(message, err)

    def test_command_line_refusals(self):
        for arguments in ([], ["--no-such-option", "lib"], ["lib", "a", "b"], ["--tree"], ["missing"]):
            with self.subTest(arguments=arguments):
                status, _, err = run(arguments)
                self.assertEqual(status, 2)
                self.assertIn("Usage:" if arguments[:1] != ["missing"] else "missing: no such folder", err)

    def test_damaged_floor_files_are_refused_or_read_never_crash(self):
        # A fixed seed: the same damaged files every run.
        generator = random.Random(99)
        alphabet = "0123456789 #\n\t-.labsemidtop/x\x00"
        for _ in range(200):
            floors = list(FLOORS)
            for _ in range(generator.randint(1, 6)):
                floors[generator.randrange(len(floors))] = generator.choice(alphabet)
            text = "".join(floors)
            with self.subTest(floors=text):
                status, _, err = self.run_on(LAYERED, text)
                self.assertIn(status, (0, 1, 2))
                self.assertNotIn("Traceback", err)


if __name__ == "__main__":
    unittest.main()
