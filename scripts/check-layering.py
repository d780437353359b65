#!/usr/bin/env python3
"""Checks the include graph against the layers of the system.

Rules:
  1. A folder includes only its own layer and the layers below it. Every layer below the GUI may
     include the host/ substitutes, except the window system's Qt side: host/ui is for the GUI
     subsystems only, and of host/qtdraw only browser/view may include the Qt-free headers.
     host/qtdraw itself includes only platform, imaging, host/uicore and itself. host/print (the
     printers over CUPS and Qt Print Support) is for the GUI subsystems only too.
  2. Nothing below the GUI subsystems includes a Qt header, nor do the Qt-free headers of
     host/qtdraw, nor the public headers of host/ui (all but its *Private.h and HostQt.h) and of
     host/print (all but its *Private.h), which forward-declare the Qt types they name. The main window (app) reaches Qt only through
     host/ui and includes no Qt header at all; the dialogs of ui/ reach Qt only through host/ui
     too, and output/ only through host/ (their tests may look at grabbed pictures). The viewer's model (viewer/ outside its
     windows in viewer/ui) includes neither Qt nor host/ui. Of the main window only the program
     (app/program) includes the viewer's windows.
  3. A source file includes its own header first.
  4. Project headers are included by their path from the top folder.
Prints every violation and exits 1 when there is one.
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))

HOST_LOW = "host"          # the non-GUI substitute layers (registry, files, processes, ...)
# platform includes nothing of ours; the substitute layers stand on it, and every layer above
# platform may reach them. What platform needs of them it declares as an interface that the
# program's composition installs (platform/IXpRegistryStore.h).
GUI = ["app", "viewer", "output", "ui", "host/ui", "host/print", "host/qtdraw"]
# Sub-folders that are layers of their own above their parent folder: an entry for the parent
# does not reach them.
ABOVE_PARENT = {"browser/core/browsers"}
# The view engine's test programs and benchmarks run its views with the real browsers, sorters
# and filter managers: they stand above both libraries.
VIEW_TESTS_REACH = ["browser/core/browsers"]
# The benchmarks of host/qtdraw compare the layers' drawing with Qt's: they sit above both.
BENCH = "host/qtdraw/bench"
# The main window's benchmarks compare its paint with Qt's own.
APP_BENCH = "app/bench"
LOW = ["host", "platform", "imaging", "framework", "contentdb", "browser/core", "browser/view",
       "browser/core/browsers"]

# Layer folder -> folders it may include. Longest prefix wins.
ALLOWED = {
    "host": ["platform", HOST_LOW],
    "platform": ["platform"],
    "imaging": ["platform", "imaging", HOST_LOW],
    "framework": ["platform", "imaging", "framework", HOST_LOW],
    "contentdb": ["platform", "imaging", "framework", "contentdb", HOST_LOW],
    "browser/core": ["platform", "imaging", "framework", "contentdb", "browser/core", HOST_LOW],
    "browser/view": ["platform", "imaging", "framework", "contentdb", "browser/core", "browser/view", HOST_LOW],
    # The browsers, their filter managers and the sorters and group builders build and order the
    # view engine's objects; the view engine reaches them only through its interfaces
    # (IBbUIBrowser, IBbUIFilter, IBbUIObjectSorter and the sorters the browsers install).
    "browser/core/browsers": ["platform", "imaging", "framework", "contentdb", "browser/core",
                              "browser/core/browsers",
                              "browser/view", HOST_LOW],
    "plugins/filters": ["platform", "imaging", "plugins/filters"],
    "tools/mpthumb": ["platform", "imaging", "tools/mpthumb", HOST_LOW],
    "libs/mp4probe": ["platform", "libs/mp4probe"],
    "libs/stgdevinfo": ["platform", "libs/stgdevinfo"],
    "plugins/mpffmpeg": ["platform", "imaging", "plugins/mpffmpeg"],
    "testing": ["platform", "testing", HOST_LOW],
    # The fuzz targets drive the readers of every layer below the GUI and use the tests' fixture
    # builders for their seeds; of the main window's layer only its command-line reader, which
    # stands on the platform alone.
    "fuzz": LOW + ["tools/mpthumb", "libs/mp4probe", "libs/stgdevinfo", "fuzz",
                   "app/HxCommandLine.h"],
}
for g in GUI:
    ALLOWED[g] = LOW + GUI + ["plugins/mpffmpeg", "plugins/filters"]
ALLOWED["host/qtdraw"] = ["platform", "imaging", "host/uicore", "host/qtdraw"]
ALLOWED[BENCH] = LOW + ["host/qtdraw"]
# The window system's Qt-free core includes nothing outside host/.
ALLOWED["host/uicore"] = [HOST_LOW]

# The headers of host/qtdraw that show no Qt type, the only ones below the GUI may include.
QTDRAW_QT_FREE = {"host/qtdraw/HostCanvas.h", "host/qtdraw/HostFont.h",
                  "host/qtdraw/HostTextLayout.h", "host/qtdraw/HostSysColor.h",
                  "host/qtdraw/HostDrawTesting.h"}
GUI_SUBSYSTEMS = {"app", "viewer", "output", "ui", "host/ui", "host/print"}
# The viewer's windows; the rest of viewer/ is its Qt-free model.
VIEWER_UI = "viewer/ui/"


def is_viewer_model(rel):
    """A file of the viewer's model, which reaches neither Qt nor host/ui."""
    return rel.startswith("viewer/") and not rel.startswith(VIEWER_UI)


def is_host_ui_public_header(rel):
    """A header of host/ui or host/print that the GUI subsystems include: no Qt header may show
    in it."""
    if not rel.startswith(("host/ui/", "host/print/")) or not rel.endswith(".h"):
        return False
    name = rel.rsplit("/", 1)[1]
    return not name.endswith("Private.h") and name != "HostQt.h"


def window_system_problem(rel, layer, inc, target):
    """Why `rel` of `layer` may not include the window-system header `inc`, or None."""
    if target in ("host/ui", "host/print") and layer not in GUI_SUBSYSTEMS:
        return f"only the GUI subsystems include {target}"
    if target == "host/ui" and is_viewer_model(rel):
        return "the viewer's model includes no host/ui (only viewer/ui does)"
    if layer == "app" and inc.startswith(VIEWER_UI) and not rel.startswith("app/program/"):
        return "the main window reaches the viewer through its seam (only app/program installs it)"
    if target == "host/qtdraw" and layer not in GUI_SUBSYSTEMS | {"host/qtdraw", BENCH}:
        if layer != "browser/view":
            return "below the GUI only browser/view includes host/qtdraw"
        if inc not in QTDRAW_QT_FREE:
            return "browser/view includes only the Qt-free headers of host/qtdraw"
    return None

# Test programs of every layer may include testing/ (their tests/ folders only, and the
# benchmarks' bench/ folders); the fixture that builds the program's real application includes
# the application's header.
TEST_APPLICATION = {"testing/FfTestApplication.cpp", "testing/FfTestApplication.h"}
# The content-database fixture that the accessor's and the views' test programs share builds
# the application over a database and reaches the core's accessor.
TEST_CONTENT_DB = {"testing/OrvContentDbFixture.h"}

QT_OK = set(GUI) | {BENCH}
KNOWN = sorted(set(ALLOWED) | {"host/ui", "host/print"}, key=len, reverse=True)
SKIP_DIRS = {"build", "out", ".git", ".ci", "scripts", "cmake", "resources", "third_party"}
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(rel):
    """The layer folder of a path relative to ROOT, or None."""
    for k in KNOWN:
        if rel == k or rel.startswith(k + "/"):
            return k
    return None


def main():
    problems = []
    for dirpath, dirnames, filenames in os.walk(ROOT):
        rel_dir = os.path.relpath(dirpath, ROOT)
        if rel_dir == ".":
            dirnames[:] = [d for d in dirnames if d not in SKIP_DIRS]
            continue
        dirnames[:] = [d for d in dirnames if not d.startswith(".")]
        layer = layer_of(rel_dir.replace(os.sep, "/"))
        if layer is None:
            continue
        # tests/ folders, and x11tests/ (the test programs that run under Xvfb).
        segments = rel_dir.replace(os.sep, "/").split("/")
        in_tests = "tests" in segments or "x11tests" in segments
        # bench/ folders: the benchmarks, which share the header-only helpers of testing/.
        in_bench = "bench" in segments
        for name in filenames:
            if not name.endswith(SOURCE_EXT):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, ROOT).replace(os.sep, "/")
            allowed = ALLOWED[layer] + (["testing"] if in_tests or in_bench else [])
            if layer == "browser/view" and (in_tests or in_bench):
                allowed = allowed + VIEW_TESTS_REACH
            if rel in TEST_APPLICATION:
                # The fixture that builds the real application for test programs of any layer.
                allowed = allowed + ["framework"]
            if rel in TEST_CONTENT_DB:
                allowed = allowed + ["framework", "contentdb", "browser/core"]
            first = None
            with open(path, encoding="utf-8", errors="replace") as f:
                for lineno, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, inc = m.groups()
                    if first is None:
                        first = (kind, inc)
                    if kind == "<":
                        top = inc.split("/")[0]
                        if top.startswith("Q") or top.startswith("qt"):
                            if layer == "app" and not rel.startswith(APP_BENCH + "/"):
                                problems.append(f"{rel}:{lineno}: Qt header <{inc}> in app: Qt only through host/ui")
                            elif layer not in QT_OK:
                                problems.append(f"{rel}:{lineno}: Qt header <{inc}> below the GUI layers")
                            elif is_viewer_model(rel):
                                problems.append(f"{rel}:{lineno}: Qt header <{inc}> in the viewer's model (only viewer/ui)")
                            elif layer == "ui" and not in_tests:
                                problems.append(f"{rel}:{lineno}: ui reaches Qt only through host/ui")
                            # (output's benchmarks measure beside Qt doing the same work)
                            elif layer == "output" and not in_tests and not in_bench:
                                problems.append(f"{rel}:{lineno}: output reaches Qt only through host/")
                            elif rel in QTDRAW_QT_FREE or is_host_ui_public_header(rel):
                                problems.append(f"{rel}:{lineno}: Qt header <{inc}> in a Qt-free header")
                        continue
                    target = layer_of(inc)
                    if target is None:
                        problems.append(f'{rel}:{lineno}: include "{inc}" by its path from the top folder')
                        continue
                    # An allowed entry is a layer folder, or one header of another layer.
                    if not any(target == a or inc == a or
                               (target.startswith(a + "/") and target not in ABOVE_PARENT)
                               for a in allowed):
                        problems.append(f'{rel}:{lineno}: {layer} may not include "{inc}" ({target})')
                        continue
                    why = window_system_problem(rel, layer, inc, target)
                    if why:
                        problems.append(f'{rel}:{lineno}: "{inc}": {why}')
                    elif rel in QTDRAW_QT_FREE and target == "host/qtdraw" and inc not in QTDRAW_QT_FREE:
                        problems.append(f'{rel}:{lineno}: a Qt-free header includes "{inc}"')
            stem, ext = os.path.splitext(name)
            if ext in (".cpp", ".cc", ".c") and not in_tests:
                own = os.path.join(dirpath, stem + ".h")
                if os.path.exists(own):
                    want = os.path.relpath(own, ROOT).replace(os.sep, "/")
                    if first != ('"', want):
                        problems.append(f'{rel}: the first include must be its own header "{want}"')
    for p in problems:
        print(p)
    if problems:
        print(f"layering: {len(problems)} problem(s)")
        return 1
    print("layering: clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
