#!/usr/bin/env python3
"""Checks that every source of the tree is formatted with the root .clang-format.

Runs `clang-format --dry-run -Werror` over the C and C++ sources of the tree (the folders the
layering check walks, build trees and outside code left out), prints each file that differs and
exits 1 when there is one. Fix a file with `clang-format -i <file>`. The batches run in
parallel, one per usable core (at most four).
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
SKIP_DIRS = {"build", "out", ".git", ".ci", "scripts", "cmake", "resources", "third_party"}
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".c")
BATCH = 100
WORKERS = max(1, min(4, len(os.sched_getaffinity(0))))


def sources():
    found = []
    for dirpath, dirnames, filenames in os.walk(ROOT):
        if os.path.relpath(dirpath, ROOT) == ".":
            dirnames[:] = [d for d in dirnames if d not in SKIP_DIRS]
        dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
        found += [os.path.join(dirpath, n) for n in sorted(filenames) if n.endswith(SOURCE_EXT)]
    return found


def main():
    tool = shutil.which("clang-format") or shutil.which("clang-format-14")
    if tool is None:
        print("format: clang-format is not installed (scripts/install-deps installs it)")
        return 1
    files = sources()

    def check(batch):
        return subprocess.run([tool, "--dry-run", "-Werror", "--style=file"] + batch,
                              cwd=ROOT, capture_output=True, text=True)

    batches = [files[i:i + BATCH] for i in range(0, len(files), BATCH)]
    bad = set()
    with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
        for run in pool.map(check, batches):
            found = set()
            for line in run.stderr.splitlines():
                if "error:" in line and "clang-format-violations" in line:
                    found.add(os.path.relpath(line.split(":", 1)[0], ROOT))
            if run.returncode != 0 and not found:
                print(run.stderr.strip())
                return 1
            bad |= found
    for path in sorted(bad):
        print(f"{path}: not formatted with the root .clang-format")
    if bad:
        print(f"format: {len(bad)} file(s) to format")
        return 1
    print(f"format: clean ({len(files)} files)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
