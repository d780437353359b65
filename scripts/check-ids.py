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
Prints every violation as "file:line: what" and exits 1 when there is one.
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))

SKIP_DIRS = {"build", "out", ".git", ".ci", "scripts", "cmake", "resources", "third_party"}
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".c")
FILE_TYPE_TABLE = "platform/XpFileTypeCodes.h"


def is_marker(value):
    """A family or the unknown type: bits that flags of other meanings share."""
    return value & 0xFFFFFF == 0

CASE_LABEL = re.compile(r"\bcase\s+\(?\s*([0-9]{5})[uU]?\s*\)?\s*:")
TABLE_ROW = re.compile(r"\{\s*([0-9]+)[uU]?\s*,\s*([0-9A-Za-z_:]+)\s*,\s*(?:&|nullptr\b)")
TABLE_ROW_SECOND = re.compile(r"\{\s*[0-9A-Za-z_:]+\s*,\s*([0-9]+)[uU]?\s*,\s*(?:&|nullptr\b)")
HEX_CONSTANT = re.compile(
    r"\b(?:constexpr|const)\b([^=;()]*?)\b(k?\w+)\s*(?:=|\{)\s*(0[xX][0-9A-Fa-f]+)[uUlL]*\s*[;}]")
HEX_DEFINE = re.compile(r"^\s*#\s*define\s+(\w+)\s+\(?\s*(0[xX][0-9A-Fa-f]+)[uUlL]*\s*\)?\s*$")
TABLE_CODE = re.compile(r"constexpr\s+XpFileType\s+\w+\s*=\s*(0[xX][0-9A-Fa-f]+)")


def file_type_codes():
    path = os.path.join(ROOT, FILE_TYPE_TABLE)
    if not os.path.exists(path):
        return set()
    with open(path, encoding="utf-8") as f:
        return {int(v, 16) for v in TABLE_CODE.findall(f.read())}


def code_of(line):
    """The line without its // comment and string literals (well enough for these rules)."""
    line = re.sub(r'"(?:[^"\\]|\\.)*"', '""', line)
    return line.split("//", 1)[0]


def main():
    codes = file_type_codes()
    problems = []
    for dirpath, dirnames, filenames in os.walk(ROOT):
        rel_dir = os.path.relpath(dirpath, ROOT).replace(os.sep, "/")
        if rel_dir == ".":
            dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS)
            continue
        dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
        segments = rel_dir.split("/")
        in_tests = any(s in ("tests", "x11tests", "bench") for s in segments)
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
    for p in problems:
        print(p)
    if problems:
        print(f"ids: {len(problems)} problem(s)")
        return 1
    print("ids: clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
