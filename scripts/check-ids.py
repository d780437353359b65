#!/usr/bin/env python3
"""Checks that the numbers of the system are used by their names.

Rules, in every folder of the tree:
  1. No `case` label is a bare number of five digits (a notification, command or resource id):
     switch on the id's name, declared once beside its poster or in the generated
     host/ui/HostResourceIds.h.
  2. No row of a command table (`{first, last, &Class::OnX, ...}`) gives a bare id (tests/ and
     bench/ folders excepted, where the command map itself is tried on made-up numbers).
  3. No constant is a file-type code written in hex outside platform/XpFileTypeCodes.h: an
     XpFileType constant from a hex literal, or any constant whose hex value is one of the
     table's codes (the markers with nothing in the low 24 bits excepted: the families and the
     unknown type, whose single bits other flags share).
  4. No constant or enumerator is declared with a bare command number that
     resources/ui/names.xml names (tests/ and bench/ folders excepted, as for rule 2): the
     generated kCmd... name is the one declaration. (Only the command numbers: the small menu
     and tool-bar resource numbers, such as 128, mean many other things too.)
  5. No private window message App(N) is declared twice (`HostMsg::App(N)` or
     `kAppFirst + N` in a constant's declaration): not one that the window layer's HostMsg
     (host/uicore/HostMessage.h) names, anywhere, nor the same number twice in one folder, where
     the windows that post to each other live (tests/, bench/ and the window layer's demo
     program, whose window is its own, excepted). Windows of different folders may give one
     number their own meanings; a message is declared by its receiver, or by the poster in a
     lower layer that cannot see the receiver.
Prints every violation as "file:line: what" and exits 1 when there is one.
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))

SKIP_DIRS = {"build", "out", ".git", ".ci", "scripts", "cmake", "resources", "third_party"}
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".c")
FILE_TYPE_TABLE = "platform/XpFileTypeCodes.h"
NAMES = "resources/ui/names.xml"
HOST_MESSAGES = "host/uicore/HostMessage.h"


def is_marker(value):
    """A family or the unknown type: bits that flags of other meanings share."""
    return value & 0xFFFFFF == 0

CASE_LABEL = re.compile(r"\bcase\s+\(?\s*([0-9]{5})[uU]?\s*\)?\s*:")
TABLE_ROW = re.compile(r"\{\s*([0-9]+)[uU]?\s*,\s*([0-9A-Za-z_:]+)\s*,\s*(?:&|nullptr\b)")
TABLE_ROW_SECOND = re.compile(r"\{\s*[0-9A-Za-z_:]+\s*,\s*([0-9]+)[uU]?\s*,\s*(?:&|nullptr\b)")
HEX_CONSTANT = re.compile(
    r"\b(?:constexpr|const)\b([^=;()]*?)\b(k?\w+)\s*(?:=|\{)\s*(0[xX][0-9A-Fa-f]+)[uUlL]*\s*[;}]")
HEX_DEFINE = re.compile(r"^\s*#\s*define\s+(\w+)\s+\(?\s*(0[xX][0-9A-Fa-f]+)[uUlL]*\s*\)?\s*$")
NAMED_CONSTANT = re.compile(
    r"\b(?:constexpr|const)\b[^=;()]*?\b(k?\w+)\s*(?:=|\{)\s*([0-9]+)[uUlL]*\s*[;},]")
ENUMERATOR = re.compile(r"^\s*(k\w+)\s*=\s*([0-9]+)[uUlL]*\s*(?:,|}|$)")
APP_MESSAGE = re.compile(
    r"\b(?:constexpr|const)\b[^=;()]*?\b(k?\w+)\s*(?:=|\{)\s*"
    r"(?:HostMsg::)?(?:App\(\s*([0-9]+)[uU]?\s*\)|kAppFirst\s*\+\s*([0-9]+)[uU]?)\s*[;}]")
COMMAND_NAME = re.compile(r'<command\s+id="([0-9]+)"\s+name="(\w+)"')
TABLE_CODE = re.compile(r"constexpr\s+XpFileType\s+\w+\s*=\s*(0[xX][0-9A-Fa-f]+)")


def file_type_codes():
    path = os.path.join(ROOT, FILE_TYPE_TABLE)
    if not os.path.exists(path):
        return set()
    with open(path, encoding="utf-8") as f:
        return {int(v, 16) for v in TABLE_CODE.findall(f.read())}


def command_names():
    """Number -> kCmd name of every command of names.xml."""
    path = os.path.join(ROOT, NAMES)
    if not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as f:
        return {int(n): "kCmd" + name for n, name in COMMAND_NAME.findall(f.read())}


def code_of(line):
    """The line without its // comment and string literals (well enough for these rules)."""
    line = re.sub(r'"(?:[^"\\]|\\.)*"', '""', line)
    return line.split("//", 1)[0]


def main():
    codes = file_type_codes()
    commands = command_names()
    messages = {}  # App number -> [(folder, "file:line", name)] in walk order
    problems = []
    for dirpath, dirnames, filenames in os.walk(ROOT):
        rel_dir = os.path.relpath(dirpath, ROOT).replace(os.sep, "/")
        if rel_dir == ".":
            dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS)
            continue
        dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
        segments = rel_dir.split("/")
        in_tests = any(s in ("tests", "x11tests", "bench") for s in segments)
        in_demo = "demo" in segments
        for name in sorted(filenames):
            if not name.endswith(SOURCE_EXT):
                continue
            rel = f"{rel_dir}/{name}"
            with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                lines = f.read().split("\n")
            in_block_comment = False
            for lineno, raw in enumerate(lines, 1):
                line = raw
                if in_block_comment:
                    if "*/" not in line:
                        continue
                    line = line.split("*/", 1)[1]
                    in_block_comment = False
                line = re.sub(r"/\*.*?\*/", "", line)
                if "/*" in line:
                    line, in_block_comment = line.split("/*", 1)[0], True
                line = code_of(line)
                m = CASE_LABEL.search(line)
                if m:
                    problems.append(f"{rel}:{lineno}: case label {m.group(1)}: switch on the id's name")
                if not in_tests:
                    m = TABLE_ROW.search(line) or TABLE_ROW_SECOND.search(line)
                    if m:
                        problems.append(f"{rel}:{lineno}: command-table row with the bare id "
                                        f"{m.group(1)}: use its kCmd name")
                if not in_tests:
                    named = list(NAMED_CONSTANT.finditer(line))
                    enumerator = ENUMERATOR.match(line)
                    if enumerator:
                        named.append(enumerator)
                    for m in named:
                        value = int(m.group(2))
                        if value in commands:
                            problems.append(f"{rel}:{lineno}: {m.group(1)} declares the command "
                                            f"{value} again: use {commands[value]}")
                if not in_tests and not in_demo:
                    for m in APP_MESSAGE.finditer(line):
                        number = int(m.group(2) or m.group(3))
                        messages.setdefault(number, []).append((rel_dir, f"{rel}:{lineno}",
                                                                m.group(1)))
                if rel == FILE_TYPE_TABLE:
                    continue
                for m in HEX_CONSTANT.finditer(line):
                    value = int(m.group(3), 16)
                    typed = re.search(r"\bXpFileType\b", m.group(1)) is not None
                    if typed or (value in codes and not is_marker(value)):
                        problems.append(f"{rel}:{lineno}: file-type code {m.group(3)} written out: "
                                        f"use the name of {FILE_TYPE_TABLE}")
                m = HEX_DEFINE.match(line)
                if m and int(m.group(2), 16) in codes and not is_marker(int(m.group(2), 16)):
                    problems.append(f"{rel}:{lineno}: file-type code {m.group(2)} written out: "
                                    f"use the name of {FILE_TYPE_TABLE}")
    for number, declared in sorted(messages.items()):
        host = [d for d in declared if d[1].startswith(HOST_MESSAGES + ":")]
        for index, (folder, where, name) in enumerate(declared):
            if host and not where.startswith(HOST_MESSAGES + ":"):
                first = host[0]
            else:
                same = [d for d in declared[:index] if d[0] == folder]
                if not same:
                    continue
                first = same[0]
            problems.append(f"{where}: {name} declares App({number}) again: use {first[2]} "
                            f"of {first[1]}")
    for p in problems:
        print(p)
    if problems:
        print(f"ids: {len(problems)} problem(s)")
        return 1
    print("ids: clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
