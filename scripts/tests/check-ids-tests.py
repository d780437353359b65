#!/usr/bin/env python3
"""The id check on scratch trees: a copy of the main view's command table and of the file-type
table passes as they stand; a bare id planted in a table row or a case label, and a file-type
code written out in hex, are each caught on their line, and flags that only share a family bit
are left alone. With copies of names.xml and of the window layer's messages: a constant or
enumerator of a command number that names.xml names, and a second declaration of one App(N)
message, are caught; a number of no command and one App number in two folders are not."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "check-ids.py")
TREE = os.path.abspath(os.path.join(HERE, "..", ".."))
COMMANDS = "app/MainViewCommands.cpp"
TABLE = "platform/XpFileTypeCodes.h"
NAMES = "resources/ui/names.xml"
MESSAGES = "host/uicore/HostMessage.h"


def run(root):
    done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
    problems = [line for line in done.stdout.splitlines() if not line.startswith("ids:")]
    return done.returncode, problems


class IdRules(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        for rel in (COMMANDS, TABLE):
            os.makedirs(os.path.join(self.root, os.path.dirname(rel)), exist_ok=True)
            shutil.copy(os.path.join(TREE, rel), os.path.join(self.root, rel))

    def copy(self, rel):
        os.makedirs(os.path.join(self.root, os.path.dirname(rel)), exist_ok=True)
        shutil.copy(os.path.join(TREE, rel), os.path.join(self.root, rel))

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def plant(self, old, new):
        """Replaces the first `old` of the copied command table; the line number of the change."""
        path = os.path.join(self.root, COMMANDS)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(old, text)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new, 1))
        return text[: text.index(old)].count("\n") + 1

    def test_the_copied_tables_are_clean(self):
        self.assertEqual(run(self.root), (0, []))

    def test_a_bare_id_in_a_command_table_row_is_caught(self):
        line = self.plant("{kCmdOpen, kCmdOpen,", "{32964, kCmdOpen,")
        code, problems = run(self.root)
        self.assertEqual(code, 1)
        self.assertEqual(len(problems), 1, problems)
        self.assertTrue(problems[0].startswith(f"{COMMANDS}:{line}: command-table row"), problems)
        self.assertIn("32964", problems[0])

    def test_a_bare_last_id_of_a_row_is_caught_too(self):
        self.plant("{kCmdZoomOut, kCmdZoomOut,", "{kCmdZoomOut, 33091,")
        self.assertEqual(len(run(self.root)[1]), 1)

    def test_a_file_type_code_written_out_is_caught(self):
        self.plant("namespace {\n", "namespace {\n\nconstexpr XpFileType kPhotos = 0x10000000;\n"
                   "constexpr int32_t kJpeg = 0x10000101;\n")
        code, problems = run(self.root)
        self.assertEqual(code, 1)
        self.assertEqual(len(problems), 2, problems)
        self.assertTrue(all("file-type code" in p for p in problems), problems)

    def test_cases_table(self):
        # (path, text, expected problem or None)
        cases = [
            ("app/Notify.cpp", "switch (id) {\n    case 30005:\n        break;\n}\n", "case label 30005"),
            ("app/tests/NotifyTests.cpp", "switch (id) {\n    case 31001: {\n}\n", "case label 31001"),
            ("app/Keys.cpp", "switch (key) {\n    case 0x10001:\n    case 1234:\n}\n", None),
            ("app/Named.cpp", "switch (id) {\n    case kBbBrowserEnumBegun:\n}\n", None),
            ("app/Comment.cpp", "// case 30005: was the enumeration\n", None),
            ("host/ui/tests/MapTests.cpp", "{32987, 32987, &Target::OnSelectAll},\n", None),
            ("browser/view/Flags.h", "static constexpr uint32_t kGesture = 0x10000000;\n", None),
            ("libs/x/Flags.h", "constexpr uint32_t kUnknownFlag = 0x01000000;\n", None),
            ("imaging/Codes.h", "#define ORV_THM 0x10000105\n", "file-type code 0x10000105"),
            ("testing/Fixture.h", "inline constexpr int32_t kJpeg = 0x10000101;\n", "file-type code"),
        ]
        for path, text, why in cases:
            self.write(path, text)
        code, problems = run(self.root)
        for path, _, why in cases:
            mine = [p for p in problems if p.startswith(path + ":")]
            if why is None:
                self.assertEqual(mine, [], path)
            else:
                self.assertEqual(len(mine), 1, f"{path}: {mine}")
                self.assertIn(why, mine[0])
        self.assertEqual(code, 1)

    def test_a_command_number_declared_again_and_a_message_declared_twice_are_caught(self):
        self.copy(NAMES)
        self.copy(MESSAGES)
        self.assertEqual(run(self.root), (0, []))
        # (path, text, expected problem or None)
        cases = [
            ("app/Bands.h", "    static constexpr uint32_t kBandMenuBar = 33202;\n",
             "kBandMenuBar declares the command 33202 again: use kCmdMenuBar"),
            ("app/Keys.h", "enum Keys {\n    kFirstBand = 33201,\n};\n",
             "kFirstBand declares the command 33201 again: use kCmdFirstBand"),
            ("ui/Unnamed.h", "constexpr uint32_t kPrivate = 39999;\nconstexpr int kEdge = 128;\n",
             None),
            ("app/tests/MenuTests.cpp", "constexpr uint32_t kOpen = 32964;\n", None),
            ("app/Property.h", "    static constexpr uint32_t kMsgChanged = HostMsg::App(107);\n",
             "kMsgChanged declares App(107) again: use kUpdateControls"),
            ("app/Header.h", "    static constexpr uint32_t kMsgToggled = HostMsg::App(206);\n",
             None),
            ("app/View.h", "    static constexpr uint32_t kMsgColumns = HostMsg::App(206);\n",
             "kMsgColumns declares App(206) again: use kMsgToggled of app/Header.h:1"),
            ("viewer/Other.h", "    static constexpr uint32_t kMsgOwn = HostMsg::App(206);\n",
             None),
            ("host/ui/demo/Demo.h", "    static constexpr uint32_t kMsgDemo = HostMsg::App(107);\n",
             None),
            ("ui/tests/AdapterTests.cpp", "constexpr uint32_t kMsgShown = HostMsg::App(107);\n",
             None),
        ]
        for path, text, why in cases:
            self.write(path, text)
        code, problems = run(self.root)
        for path, _, why in cases:
            mine = [p for p in problems if p.startswith(path + ":")]
            if why is None:
                self.assertEqual(mine, [], path)
            else:
                self.assertEqual(len(mine), 1, f"{path}: {mine}")
                self.assertIn(why, mine[0])
        self.assertEqual(code, 1)


if __name__ == "__main__":
    unittest.main()
