#!/usr/bin/env python3
"""The program's main road end to end, as a user meets it after `make run`, checked with outside
tools only (Xvfb, openbox, xdotool, xprop, xwininfo, ImageMagick, sqlite3, cjpeg, exiftool,
ffmpeg).

    make_run_road.py --source <repository> --build-dir <tree> --work <folder>

1. `make run BUILD_DIR=<tree>` without DISPLAY starts the program on a virtual display it names;
   the question before the first registration (template 242) comes before the main window and
   is answered with Return.
2. The registration runs beside the main window, which shows while it runs, without a progress
   dialog; the database then holds every file.
3. The main window shows its bars (Alt paints the menu bar's first button in the highlight
   colour) and the calendar: each picture's colour right of the splitter, laid out by weeks.
4. The Folder tab and the folder's row show the thumbnail grid: each cell's centre has its
   picture's colour, in name order, and the movie's cell is not the background. A click on the
   first cell and Ctrl+C put its picture on the clipboard: xclip lists the file list, the copied
   files and the contents-info document, the file list's URI is the picture's byte path and the
   document, turned from UTF-16 by iconv, passes xmllint and names the file. The pointer resting
   on the second cell maps the contents tip: without a compositing manager a black panel whose
   only other pixels are the grey levels of its white frame and text; it goes when the pointer
   leaves.
5. The information panel: the contents menu of a picture's cell chooses Information (32962),
   which on a fresh user hive maps the panel at the work area's top right (its frame's right
   edge two frame widths inside, its top at the work area's top); resized by the window system
   to 60 x 60 it keeps its size; moved half off the screen, a click on a group's header floats
   it back inside the work area.
6. The menu bar of the real program: Alt+F opens the File menu under the first button with an
   item in the highlight colour (an override-redirect window at the button's left edge, as
   xwininfo lists the root's children); Right opens the next button's menu (from File, Edit
   and View) and, after the last (Help, opened by Alt+H), the first's again; the pointer moved
   onto another button opens its menu; a click on the open button closes it; Alt gives the bar
   the focus and Escape takes it back.
7. The Help menu's About item shows the About box; its two buttons show the licence notices and
   the supported file types, each found by its title and closed again by Escape.
8. A second `make run` with an import document hands it to the first: that exits 0, the first
   window comes back, only one main window exists and the new picture is in the database.
9. The folder Scroll/ (300 pictures whose EXIF thumbnails are too small for a cell, so every
   cell shown needs a fine read) and 20 Page Downs: the program's CPU time (/proc/<pid>/stat)
   stops growing within 3 s of the last key, and then every cell on screen shows its picture.
10. Alt+F4 closes the first program: it exits 0 within 30 s, nothing of its process group is
   left, the database is sound and the settings hold the window placement and the location.

Exit 77 (skipped) only when Xvfb is missing; any other missing tool fails. Screenshots of a
failed run stay in the work folder.
"""

import argparse
import os
import plistlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_pictures  # noqa: E402

TITLE = "Orvanta Browser"
PROGRESS_TITLE = "Adding your pictures to the library"
ARCHIVE = 30000
SCROLL = 300           # the pictures of Scroll/, paged through with 20 Page Downs
PAGE_DOWNS = 20
IDLE_WITHIN = 3.0      # seconds after the last Page Down by which the program's CPU time stops
COLUMNS = 13           # the cells of one grid row in the road's window
TOOLS = ("openbox", "xdotool", "xprop", "xwininfo", "import", "convert", "compare", "sqlite3", "make",
         "cjpeg", "exiftool", "ffmpeg")
SPLITTER = 200
PANE = (210, 32)       # the contents pane's top-left in the view (splitter + 10, strip height)
CELL_PITCH = 128       # zoom 1.0: a cell edge of 112 plus 16
CELL_LEFT = 8
PICTURE = (120, 92)    # a 640 x 480 picture fitted into 112, with its 4-pixel border
CELL_EDGE = 112
GROUP_HEADER = 36      # the grid's one group shows its header ("- 13 items")
PANEL_TITLE = "Information"
FRAME_WIDTH = 3        # the program's frame width: the Fusion style's default frame of 1, plus 2


class RoadError(Exception):
    pass


def log(text):
    print("road: " + text, flush=True)


def run(argv, env, check=True, timeout=60, input_bytes=None):
    done = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=timeout, input=input_bytes)
    if check and done.returncode != 0:
        raise RoadError("%s failed (%d): %s" % (" ".join(argv), done.returncode,
                                                 done.stderr.decode(errors="replace")))
    return done


def poll(what, test, timeout, period=0.2):
    """Calls test until it answers something true; its answer, or RoadError after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        answer = test()
        if answer:
            return answer
        if time.monotonic() > deadline:
            raise RoadError("timed out waiting for " + what)
        time.sleep(period)


class Screen:
    """The root window as a PPM picture."""

    def __init__(self, env, work, name):
        self.path = os.path.join(work, name + ".png")
        data = run(["import", "-window", "root", "-depth", "8", "ppm:-"], env).stdout
        with open(self.path + ".ppm", "wb") as out:
            out.write(data)
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not match:
            raise RoadError("import gave no PPM picture")
        self.width, self.height = int(match.group(1)), int(match.group(2))
        self.pixels = data[match.end():]

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def save_png(self, env):
        run(["convert", self.path + ".ppm", self.path], env, check=False)

    def matches(self, rect, colour, tolerance=8):
        """The pixels of the rectangle within the tolerance of the colour: count and centroid."""
        x0, y0, x1, y1 = rect
        count = sx = sy = 0
        r, g, b = colour
        for y in range(max(0, y0), min(self.height, y1)):
            row = self.pixels[y * self.width * 3:(y + 1) * self.width * 3]
            for x in range(max(0, x0), min(self.width, x1)):
                i = x * 3
                if (abs(row[i] - r) <= tolerance and abs(row[i + 1] - g) <= tolerance and
                        abs(row[i + 2] - b) <= tolerance):
                    count += 1
                    sx += x
                    sy += y
        if count == 0:
            return 0, None
        return count, (sx / count, sy / count)


class Road:
    def __init__(self, args):
        self.source = os.path.abspath(args.source)
        self.build = os.path.abspath(args.build_dir)
        self.work = os.path.abspath(args.work)
        os.makedirs(self.work, exist_ok=True)
        self.home = tempfile.mkdtemp(prefix="road-home-", dir=self.work)
        self.env = self.make_env()
        self.first = None
        self.first_output = []
        self.display = None
        self.shots = 0
        self.archive = ARCHIVE
        self.scroll = 0  # the pictures of Scroll/, when the road makes it

    def make_env(self):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("XDG_") and not k.startswith("ORV_") and
               k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HOME")}
        env["HOME"] = self.home
        env["XDG_CONFIG_HOME"] = os.path.join(self.home, ".config")
        env["XDG_DATA_HOME"] = os.path.join(self.home, ".local", "share")
        env["XDG_CACHE_HOME"] = os.path.join(self.home, ".cache")
        runtime = os.path.join(self.home, ".runtime")
        os.makedirs(runtime, mode=0o700)
        env["XDG_RUNTIME_DIR"] = runtime
        env["LANG"] = "C.UTF-8"
        # LeakSanitizer stays on in the sanitizer tree: the program must close without leaks.
        # On a real X server Qt asks D-Bus for its theme and accessibility services, and
        # libdbus keeps a buffer of that to the end, which the checker passes over.
        supp = os.path.join(self.home, "lsan.supp")
        with open(supp, "w") as out:
            out.write("leak:libdbus-1.so\n")
        env["LSAN_OPTIONS"] = "suppressions=" + supp
        env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
        return env

    @property
    def database(self):
        return os.path.join(self.env["XDG_DATA_HOME"], "Kivo Corporation", "Orvanta",
                            "hxdb.sd3")

    def x_env(self):
        env = dict(self.env)
        env["DISPLAY"] = self.display
        return env

    def sql(self, query):
        return run(["sqlite3", "-readonly", self.database, query], self.env).stdout.decode()

    def shot(self, name):
        self.shots += 1
        return Screen(self.x_env(), self.work, "%02d-%s" % (self.shots, name))

    def windows(self, title):
        done = run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
                   self.x_env(), check=False)
        return [w for w in done.stdout.decode().split()]

    def geometry(self, window):
        """The client area's screen position and size (xwininfo's absolute corner: xdotool's
        position counts the window manager's frame in twice)."""
        out = run(["xwininfo", "-id", window], self.x_env()).stdout.decode()
        values = {}
        for key, name in (("Absolute upper-left X", "X"), ("Absolute upper-left Y", "Y"),
                          ("Width", "WIDTH"), ("Height", "HEIGHT")):
            match = re.search(r"^\s*%s:\s*(-?\d+)" % key, out, re.M)
            if not match:
                raise RoadError("xwininfo gave no %s for %s" % (key, window))
            values[name] = int(match.group(1))
        return (values["X"], values["Y"], values["WIDTH"], values["HEIGHT"])

    # ---- 1 ----

    def start_first(self):
        log("make run BUILD_DIR=%s (no DISPLAY)" % self.build)
        self.first = subprocess.Popen(
            ["make", "--no-print-directory", "-C", self.source, "run", "BUILD_DIR=" + self.build],
            env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            start_new_session=True)
        found = threading.Event()

        def reader():
            for raw in self.first.stdout:
                line = raw.decode(errors="replace").rstrip("\n")
                self.first_output.append(line)
                match = re.search(r"runs on display (:\d+)", line)
                if match and self.display is None:
                    self.display = match.group(1)
                    found.set()
            found.set()

        threading.Thread(target=reader, daemon=True).start()
        if not found.wait(600) or self.display is None:
            raise RoadError("make run named no display:\n" + "\n".join(self.first_output))
        log("display " + self.display)

    def answer_first_question(self):
        # The question (template 242) carries the application's name, as the main window does
        # later; it is told from the main window by being the only one and a dialog's size.
        window = poll("the question before the first registration",
                      lambda: self.windows(TITLE), 120)
        if len(window) != 1:
            raise RoadError("%d windows titled %s before the registration" % (len(window), TITLE))
        _, _, width, height = self.geometry(window[0])
        if width >= 880 or height >= 560:
            raise RoadError("the first window is %dx%d: the main window came before the "
                            "question" % (width, height))
        self.shot("question").save_png(self.x_env())
        run(["xdotool", "windowactivate", "--sync", window[0]], self.x_env(), check=False)
        run(["xdotool", "key", "--clearmodifiers", "Return"], self.x_env())
        log("question %s (%dx%d) answered" % (window[0], width, height))

    # ---- 2 ----

    def follow_registration(self):
        expected = len(make_pictures.COLOURS) + 1 + self.archive + self.scroll

        def rows():
            try:
                return int(self.sql("SELECT count(*) FROM Content;").strip() or 0)
            except (RoadError, ValueError, subprocess.SubprocessError):
                return 0  # the database is still being made

        poll("the main window while the registration runs", self.shown_main_window, 120, 0.1)
        log("main window shown with %d of %d Content rows" % (rows(), expected))

        def ended():
            if self.windows(PROGRESS_TITLE):
                raise RoadError("a window titled %s came up" % PROGRESS_TITLE)
            return rows() == expected

        poll("the end of the registration", ended, 600)
        log("registration done: %d Content rows" % expected)

    # ---- 3 ----

    def shown_main_window(self):
        """The main window (told from the question by its size), or None."""
        for w in self.windows(TITLE):
            _, _, width, height = self.geometry(w)
            if width >= 880 and height >= 560:
                return w
        return None

    def frame_active(self):
        out = run(["xdotool", "getactivewindow"], self.x_env(), check=False)
        return out.stdout.decode().strip() == self.frame

    def main_window(self):
        self.frame = poll("the main window", self.shown_main_window, 120)
        # One size for every run, wide enough for the thirteen cells of one row.
        run(["xdotool", "windowsize", "--sync", self.frame, "1900", "1000"], self.x_env(),
            check=False)
        run(["xdotool", "windowmove", "--sync", self.frame, "0", "0"], self.x_env(),
            check=False)
        self.origin = self.geometry(self.frame)
        log("main window %s at %s" % (self.frame, self.origin))
        self.below_bars()

    def below_bars(self):
        """Alt gives the menu bar the focus and paints its first button in the highlight colour
        (another Alt takes it back): the button's bottom, two pixels of its row's margin and the
        tool bars' row (38 + 4) give the height of the rebar, and the view's origin lies below
        it."""
        x, y, width, height = self.origin
        # Alt goes to the focused window: the frame, shown beside a registration that may still
        # be reading when the window manager maps it, is made active first.
        run(["xdotool", "windowactivate", "--sync", self.frame], self.x_env(), check=False)
        poll("the main window active", self.frame_active, 30)
        face = self.shot("bars").at(x + 8, y + 10)
        run(["xdotool", "key", "--clearmodifiers", "alt"], self.x_env())

        def highlighted():
            screen = self.shot("menu-bar")
            colour = screen.at(x + 8, y + 10)
            if colour == face:
                return None
            bottom = y + 10
            while bottom < y + 100 and screen.at(x + 8, bottom) == colour:
                bottom += 1
            return bottom

        try:
            bottom = poll("the menu bar's first button in the highlight colour", highlighted, 30)
        except RoadError as error:
            out = run(["xdotool", "getactivewindow"], self.x_env(), check=False)
            raise RoadError("%s (the active window %r, the frame %s)" %
                            (error, out.stdout.decode().strip(), self.frame))
        self.highlight = self.shot("menu-bar").at(x + 8, y + 10)
        self.face = face
        self.menu_point = (x + 8, y + 10)  # in the menu bar's first button
        self.menu_bottom = bottom
        run(["xdotool", "key", "--clearmodifiers", "alt"], self.x_env())
        poll("the menu bar's first button back in the face colour",
             lambda: self.shot("menu-bar").at(x + 8, y + 10) == face, 30)
        bars = bottom - y + 2 + 42
        self.origin = (x, y + bars, width, height - bars)
        log("menu bar: Alt highlights its first button; the view starts %d pixels lower" % bars)

    def view_rect(self, left, top, right, bottom):
        x, y, _, _ = self.origin
        return (x + left, y + top, x + right, y + bottom)

    def check_calendar(self):
        x, y, width, height = self.origin
        right_side = (x + SPLITTER + 10, y, x + width, y + height)
        centres = {}

        def all_shown():
            screen = self.shot("calendar")
            centres.clear()
            for k, colour in enumerate(make_pictures.COLOURS, start=1):
                count, centre = screen.matches(right_side, colour)
                if count < 30:
                    return None
                centres[k] = centre
            screen.save_png(self.x_env())
            return True

        poll("every picture's colour in the calendar", all_shown, 120, 0.5)
        for d in range(1, 6):
            a, b = centres[d], centres[d + 7]
            if abs(a[0] - b[0]) > 12:
                raise RoadError("days %d and %d are not in one column: %s %s" % (d, d + 7, a, b))
            if b[1] <= a[1] + 10:
                raise RoadError("day %d is not below day %d: %s %s" % (d + 7, d, b, a))
        log("calendar: every picture shown, weeks in rows")

    # ---- 4 ----

    def click(self, vx, vy):
        x, y, _, _ = self.origin
        run(["xdotool", "mousemove", "--sync", str(x + vx), str(y + vy), "click", "1"],
            self.x_env())

    def cell_block(self, index):
        """The central 40 x 30 block of cell `index` in screen coordinates (x, y)."""
        left = PANE[0] + CELL_LEFT + CELL_PITCH * index + (CELL_EDGE + 8 - PICTURE[0]) // 2
        top = PANE[1] + GROUP_HEADER + (CELL_EDGE + 8 - PICTURE[1]) // 2
        cx = left + PICTURE[0] // 2
        cy = top + PICTURE[1] // 2
        x, y, _, _ = self.origin
        return x + cx - 20, y + cy - 15

    def grid_difference(self, screen, k):
        bx, by = self.cell_block(k - 1)
        cell = os.path.join(self.work, "cell.png")
        patch = os.path.join(self.work, "patch.png")
        run(["convert", screen.path + ".ppm", "-crop", "40x30+%d+%d" % (bx, by), "+repage",
             cell], self.env)
        r, g, b = make_pictures.COLOURS[k - 1]
        run(["convert", "-size", "40x30", "xc:rgb(%d,%d,%d)" % (r, g, b), patch], self.env)
        done = run(["compare", "-metric", "AE", "-fuzz", "6%", cell, patch, "null:"], self.env,
                   check=False)
        text = done.stderr.decode().strip().split()[0] if done.stderr else "?"
        try:
            return int(float(text))
        except ValueError:
            return -1

    def check_grid(self):
        # The Folder tab, then the folder's row under the All-contents row: the rows are 28
        # pixels high, a grouped list puts a header row above them and Archive/ is a folder of
        # its own, so the rows below the All-contents row are tried in turn.
        self.click(30, PANE[1] + 10)
        tab_bottom = self.settled_tab_display_top()
        differences = {}
        rows = (28, 56, 84)
        for row_top in rows:
            self.click(60, tab_bottom + row_top + 14)

            def grid_shown():
                screen = self.shot("grid")
                differences.clear()
                for k in range(1, len(make_pictures.COLOURS) + 1):
                    differences[k] = self.grid_difference(screen, k)
                if any(d != 0 for d in differences.values()):
                    return None
                # The thirteenth cell is the movie's: neither the background nor a picture's
                # colour (Archive/ starts with the same twelve colours and goes on with them).
                bx, by = self.cell_block(len(make_pictures.COLOURS))
                centre = screen.at(bx + 20, by + 15)
                background = screen.at(bx + 20 - 64, by + 15)  # the gap before the cell
                near = [c for c in make_pictures.COLOURS
                        if all(abs(a - b) <= 8 for a, b in zip(centre, c))]
                if centre == background or near:
                    differences["movie"] = centre
                    return None
                screen.save_png(self.x_env())
                return screen

            try:
                poll("the folder's grid", grid_shown, 20, 0.5)
                break
            except RoadError:
                if row_top == rows[-1]:
                    raise RoadError("no folder row showed the grid of the pictures and the "
                                    "movie: %s" % differences)
        log("grid: twelve cells match their pictures, the movie's cell is drawn")

    def copy_to_clipboard(self):
        # A click on the first cell selects its picture; Ctrl+C offers it to other programs.
        bx, by = self.cell_block(0)
        run(["xdotool", "mousemove", "--sync", str(bx + 20), str(by + 15), "click", "1"],
            self.x_env())
        run(["xdotool", "key", "--clearmodifiers", "ctrl+c"], self.x_env())
        wanted = ("text/uri-list", "x-special/gnome-copied-files",
                  "application/x-orv-contentinfoxml")

        def offered():
            done = run(["timeout", "10", "xclip", "-selection", "clipboard", "-o", "-t",
                        "TARGETS"], self.x_env(), check=False)
            types = done.stdout.decode(errors="replace").split()
            return types if all(t in types for t in wanted) else None

        poll("the copy's formats on the clipboard", offered, 20, 0.5)
        uris = run(["timeout", "10", "xclip", "-selection", "clipboard", "-o", "-t",
                    "text/uri-list"], self.x_env()).stdout
        paths = [urllib.parse.unquote_to_bytes(line[len(b"file://"):])
                 for line in uris.split(b"\r\n") if line]
        pictures = os.fsencode(os.path.join(self.home, "Pictures"))
        if len(paths) != 1 or not paths[0].startswith(pictures) or not os.path.isfile(paths[0]):
            raise RoadError("the copied file list is not the picture: %r" % uris)
        info = run(["timeout", "10", "xclip", "-selection", "clipboard", "-o", "-t",
                    "application/x-orv-contentinfoxml"], self.x_env()).stdout
        text = run(["iconv", "-f", "UTF-16LE", "-t", "UTF-8"], self.x_env(), check=False,
                   input_bytes=info)
        lint = run(["xmllint", "--noout", "-"], self.x_env(), check=False,
                   input_bytes=text.stdout)
        if text.returncode != 0 or lint.returncode != 0 or paths[0] not in text.stdout:
            raise RoadError("the contents-info document is not the picture's: %s" %
                            lint.stderr.decode(errors="replace"))
        log("copy: the clipboard offers %s and the document names the file" % paths[0])

    def contents_tip(self):
        # Without a compositing manager the tip's panel is opaque: black, with its white frame
        # and its text in grey levels between.
        before = set(self.popups(sub_menus=True))
        bx, by = self.cell_block(1)
        run(["xdotool", "mousemove", "--sync", str(bx + 20), str(by + 15)], self.x_env())

        def shown():
            # The panel; the standard tip stands beside it at no size.
            new = [p for p in self.popups(sub_menus=True)
                   if p not in before and p[2] - p[0] > 20 and p[3] - p[1] > 10]
            return max(new, key=lambda p: (p[2] - p[0]) * (p[3] - p[1])) if new else None

        left, top, right, bottom = poll("the contents tip", shown, 10, 0.2)
        screen = self.shot("tip")
        black = white = 0
        for y in range(top, bottom):
            for x in range(left, right):
                r, g, b = screen.at(x, y)
                if not (r == g == b):
                    screen.save_png(self.x_env())
                    raise RoadError("the tip has a colour at (%d, %d): %s" % (x, y, (r, g, b)))
                black += r == 0
                white += r == 255
        if white == 0 or black < (right - left) * (bottom - top) // 2:
            raise RoadError("the tip is not black with white: %d black, %d white" %
                            (black, white))
        run(["xdotool", "mousemove", "--sync", "0", "0"], self.x_env())
        poll("the tip gone", lambda: (left, top, right, bottom) not in
             self.popups(sub_menus=True) or None, 10, 0.2)
        log("tip: a black panel with white text at %s" % ((left, top, right, bottom),))

    def tab_display_top(self):
        """The top of the folder pane: the first row below the tab row whose left column
        changes from the tab control's face, found in a screenshot; None when there is none."""
        screen = self.shot("tabs")
        x, y, _, height = self.origin
        column = x + 60
        previous = screen.at(column, y + PANE[1] + 2)
        for vy in range(PANE[1] + 4, PANE[1] + 80):
            here = screen.at(column, y + vy)
            if vy > PANE[1] + 18 and here != previous and here == screen.at(column, y + vy + 3):
                return vy
            previous = here
        return None

    def settled_tab_display_top(self):
        """The top of the folder pane once two screenshots in a row find the same one (the
        pane is drawn after the tab switch); the usual one when none is found."""
        last = [None]

        def settled():
            top = self.tab_display_top()
            if top is not None and top == last[0]:
                return top
            last[0] = top
            return None

        try:
            return poll("the folder pane under the tabs", settled, 10, 0.1)
        except RoadError:
            return PANE[1] + 28

    # ---- 5 ----

    def work_area(self):
        out = run(["xprop", "-root", "_NET_WORKAREA"], self.x_env()).stdout.decode()
        values = [int(v) for v in re.findall(r"-?\d+", out.split("=", 1)[-1])[:4]]
        if len(values) != 4:
            raise RoadError("no work area: " + out)
        x, y, width, height = values
        return x, y, x + width, y + height

    def outer(self, window):
        """The window's frame rectangle (left, top, right, bottom): its client area grown by the
        window manager's frame extents."""
        x, y, width, height = self.geometry(window)
        out = run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], self.x_env(),
                  check=False).stdout.decode()
        extents = [int(v) for v in re.findall(r"\d+", out.split("=", 1)[-1])[:4]]
        left, right, top, bottom = extents if len(extents) == 4 else (0, 0, 0, 0)
        return x - left, y - top, x + width + right, y + height + bottom

    def information_panel(self):
        # A picture's cell selected, then its contents menu, whose Information item is the only
        # one with the letter I.
        bx, by = self.cell_block(0)
        run(["xdotool", "windowactivate", "--sync", self.frame], self.x_env(), check=False)
        run(["xdotool", "mousemove", "--sync", str(bx + 20), str(by + 15), "click", "1"],
            self.x_env())
        run(["xdotool", "click", "3"], self.x_env())
        poll("the contents menu", self.popup_open, 30)
        run(["xdotool", "key", "--clearmodifiers", "i"], self.x_env())
        panel = poll("the information panel", lambda: self.windows(PANEL_TITLE), 30)[0]
        work = self.work_area()

        def placed():
            left, top, right, bottom = self.outer(panel)
            return (work[2] - right == 2 * FRAME_WIDTH and top == work[1]) or None

        try:
            poll("the panel at the work area's top right", placed, 10)
        except RoadError:
            extents = run(["xprop", "-id", panel, "_NET_FRAME_EXTENTS"], self.x_env(),
                          check=False).stdout.decode().strip()
            raise RoadError("the panel's frame is %s (client %s, %s) in the work area %s; its "
                            "right edge is to be %d pixels inside, its top at the top" %
                            (self.outer(panel), self.geometry(panel), extents, work,
                             2 * FRAME_WIDTH))
        x, y, width, height = self.geometry(panel)
        log("32962 maps the panel %dx%d, its frame %s in the work area %s" %
            (width, height, self.outer(panel), work))

        run(["xdotool", "windowsize", panel, "60", "60"], self.x_env())
        try:
            poll("the panel's stored size back",
                 lambda: self.geometry(panel)[2:] == (width, height), 10)
        except RoadError:
            raise RoadError("resized to 60x60 the panel is %s, not %dx%d" %
                            (self.geometry(panel)[2:], width, height))
        log("resized to 60x60 the panel keeps %dx%d" % (width, height))

        screen_width = int(run(["xdotool", "getdisplaygeometry"],
                               self.x_env()).stdout.decode().split()[0])
        run(["xdotool", "windowmove", panel, str(screen_width - width // 2), str(y)],
            self.x_env())
        poll("the panel half off the screen",
             lambda: self.geometry(panel)[0] > screen_width - width, 10)
        # The first group's header lies at the panel's top, inside its border of 2.
        hx, hy, _, _ = self.geometry(panel)

        def inside():
            left, top, right, bottom = self.outer(panel)
            if left >= work[0] and right <= work[2] and top >= work[1] and bottom <= work[3]:
                return True
            run(["xdotool", "mousemove", "--sync", str(hx + 20), str(hy + 8), "click", "1"],
                self.x_env())
            return None

        try:
            poll("the panel back inside the work area", inside, 20, 0.5)
        except RoadError:
            raise RoadError("after a header click the panel's frame is %s, outside %s" %
                            (self.outer(panel), work))
        log("moved half off the screen, a header click brings the panel back to %s" %
            (self.outer(panel),))

    # ---- 6 ----

    def popup_open(self):
        """A viewable override-redirect window (an open menu) on the screen."""
        children = run(["xwininfo", "-root", "-children"], self.x_env()).stdout.decode()
        for window in re.findall(r"^\s+(0x[0-9a-f]+) ", children, re.M):
            info = run(["xwininfo", "-id", window], self.x_env(), check=False).stdout.decode()
            if "IsViewable" in info and "Override Redirect State: yes" in info:
                return True
        return False

    def popups(self, sub_menus=False):
        """The viewable override-redirect windows (open menus) whose top is at the menu bar's
        bottom (with `sub_menus`, wherever it is), as (left, top, right, bottom)."""
        children = run(["xwininfo", "-root", "-children"], self.x_env()).stdout.decode()
        found = []
        for window in re.findall(r"^\s+(0x[0-9a-f]+) ", children, re.M):
            info = run(["xwininfo", "-id", window], self.x_env(), check=False).stdout.decode()
            if "IsViewable" not in info or "Override Redirect State: yes" not in info:
                continue
            values = [re.search(r"^\s*%s:\s*(-?\d+)" % key, info, re.M) for key in
                      ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
            if None in values:
                continue
            left, top, width, height = (int(v.group(1)) for v in values)
            if sub_menus or abs(top - self.menu_bottom) <= 4:
                found.append((left, top, left + width, top + height))
        return found

    def one_menu(self, what, differs_from=None):
        """Polls until exactly one menu of the bar is open (at another left edge than
        `differs_from`), with a sub-menu cascading from its right edge or none; its
        rectangle."""
        def opened():
            shown = sorted(self.popups())
            if not shown or shown[0][0] == differs_from:
                return None
            if any(abs(sub[0] - shown[0][2]) > 8 for sub in shown[1:]):
                return None
            return shown[0]
        return poll(what, opened, 30)

    def escape_menus(self):
        """Escape until no menu is open (an open sub-menu closes first)."""
        def closed():
            if not self.popups():
                return True
            run(["xdotool", "key", "--clearmodifiers", "Escape"], self.x_env())
            return False
        poll("Escape to close the menus", closed, 30, 0.5)

    def right_to_next_menu(self, what, left):
        """Right in the open menu of the bar (at `left`) until the next one opens, through the
        sub-menu Right opens first when the active item is its entry; the new menu's left
        edge."""
        run(["xdotool", "key", "--clearmodifiers", "Right"], self.x_env())

        def moved():
            shown = sorted(self.popups())
            if shown and shown[0][0] == left and any(
                    abs(sub[0] - shown[0][2]) <= 8 for sub in self.popups(sub_menus=True)):
                return "sub-menu"
            if shown and shown[0][0] != left:
                return "next"
            return None
        if poll(what, moved, 30) == "sub-menu":
            run(["xdotool", "key", "--clearmodifiers", "Right"], self.x_env())
        return self.one_menu(what, left)[0]

    def menu_bar(self):
        """The menu bar's keys and pointer on the real program (step 6)."""
        run(["xdotool", "windowactivate", "--sync", self.frame], self.x_env(), check=False)
        # The pointer out of the window: no tool tip is open, no button is under it.
        run(["xdotool", "mousemove", "--sync", "1910", "1070"], self.x_env())
        run(["xdotool", "key", "--clearmodifiers", "alt+f"], self.x_env())
        first = self.one_menu("Alt+F to open the File menu")
        px, py = self.menu_point

        def item_selected():
            screen = self.shot("file-menu")
            count, _ = screen.matches(first, self.highlight, 0)
            return count >= 20
        poll("an item of the File menu in the highlight colour", item_selected, 30)
        # Right walks the five menus and wraps from Help to File. A menu whose first enabled
        # item is a sub-menu's entry (File's Export, Tools' Programs) opens with it closed:
        # Right opens it, and Right in it (nothing there is enabled) opens the next menu.
        lefts = [first[0]]
        for what in ("Right to open the next menu",) * 4 + (
                "Right after the last menu to open the first",):
            lefts.append(self.right_to_next_menu(what, lefts[-1]))
        if lefts[-1] != lefts[0] or len(set(lefts[:-1])) != 5 or lefts[:-1] != sorted(lefts[:-1]):
            raise RoadError("the menus opened at %s: the five from left to right, then the "
                            "first again, expected" % lefts)
        log("menu bar: Alt+F opens File with an item selected; Right opens the next menus and "
            "wraps from Help to File")
        # The pointer on the View button (between its left edge and the next's) opens its menu.
        # (Moved by a pixel on each look: a move that came before the menu held the pointer
        # reached the window below it.)
        view = ((lefts[2] + lefts[3]) // 2, (py + self.menu_bottom) // 2)
        nudge = [0]

        def moved_there():
            nudge[0] ^= 1
            run(["xdotool", "mousemove", str(view[0] + nudge[0]), str(view[1])], self.x_env())
            shown = sorted(self.popups())
            return shown[0] if len(shown) == 1 and shown[0][0] != lefts[0] else None
        moved = poll("the pointer on the View button to open its menu", moved_there, 30)
        if moved[0] != lefts[2]:
            raise RoadError("the pointer on View opened the menu at %d, not %d" %
                            (moved[0], lefts[2]))
        run(["xdotool", "click", "1"], self.x_env())
        poll("a click on the open button to close its menu", lambda: not self.popups(), 30)
        run(["xdotool", "mousemove", "--sync", "1910", "1070"], self.x_env())
        run(["xdotool", "key", "--clearmodifiers", "alt"], self.x_env())
        poll("Alt to give the menu bar the focus",
             lambda: self.shot("menu-bar").at(px, py) == self.highlight, 30)
        run(["xdotool", "key", "--clearmodifiers", "Escape"], self.x_env())
        poll("Escape to take the focus back",
             lambda: self.shot("menu-bar").at(px, py) == self.face, 30)
        log("menu bar: the pointer switches menus, a click on the open button closes it, "
            "Escape takes the focus back")

    # ---- 7 ----

    def shown_and_closed(self, keys, title):
        """Keys that open a dialog found by its title; Escape closes it again."""
        run(["xdotool", "key", "--clearmodifiers", keys], self.x_env())
        window = poll("the dialog \"%s\"" % title, lambda: self.windows(title), 60)[0]
        run(["xdotool", "windowactivate", "--sync", window], self.x_env(), check=False)
        run(["xdotool", "key", "--clearmodifiers", "Escape"], self.x_env())
        poll("the dialog \"%s\" to close" % title, lambda: not self.windows(title), 60)
        log("%s shows \"%s\"; Escape closes it" % (keys, title))

    def about(self):
        """Alt+H opens the Help menu, the key A its About item: the About box, whose Alt+L and
        Alt+F buttons open the licence notices and the supported file types over it."""
        run(["xdotool", "windowactivate", "--sync", self.frame], self.x_env(), check=False)
        run(["xdotool", "key", "--clearmodifiers", "alt+h"], self.x_env())
        poll("the Help menu", self.popup_open, 30)
        title = "About Orvanta Browser"

        def chosen():
            # The menu opens on the help page's item; About's mnemonic A chooses it (again while
            # the menu is still open, should the key have come before the menu took keys).
            shown = self.windows(title)
            if not shown and self.popup_open():
                run(["xdotool", "key", "--clearmodifiers", "a"], self.x_env())
            return shown

        box = poll("the About box", chosen, 60, 1.0)[0]
        log("the Help menu's About item shows \"%s\"" % title)
        for keys, shown in (("alt+l", "Licence notices"), ("alt+f", "Supported file types")):
            run(["xdotool", "windowactivate", "--sync", box], self.x_env(), check=False)
            self.shown_and_closed(keys, shown)
            if not self.windows(title):
                raise RoadError("the About box closed with \"%s\"" % shown)
        run(["xdotool", "windowactivate", "--sync", box], self.x_env(), check=False)
        run(["xdotool", "key", "--clearmodifiers", "Escape"], self.x_env())
        poll("the About box to close", lambda: not self.windows(title), 60)

    # ---- 8 ----

    def second_start(self):
        run(["xdotool", "windowminimize", "--sync", self.frame], self.x_env(), check=False)
        pictures = os.path.join(self.home, "Pictures")
        new = os.path.join(pictures, "IMG_13.jpg")
        make_pictures.write_jpegs([(new, (250, 250, 0), 13)])
        doc = os.path.join(self.work, "doc.xml")
        with open(doc, "wb") as out:
            plistlib.dump({"ImportDirPath": pictures,
                           "ImportedDCFObjects": [{"Files": [new], "ContentType": 1}]}, out)
        log("second make run with -i doc.xml")
        done = subprocess.run(
            ["make", "--no-print-directory", "-C", self.source, "run", "BUILD_DIR=" + self.build,
             "ARGS=-i " + doc], env=self.x_env(), stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, timeout=300)
        if done.returncode != 0:
            raise RoadError("the second start exited %d:\n%s" %
                            (done.returncode, done.stdout.decode(errors="replace")))

        handed = time.monotonic()
        try:
            poll("the first window active again", self.frame_active, 30)
        except RoadError:
            out = run(["xdotool", "getactivewindow"], self.x_env(), check=False)
            state = run(["xprop", "-id", self.frame, "_NET_WM_STATE", "WM_STATE"], self.x_env(),
                        check=False)
            raise RoadError("the active window is %r, not %s (%s) %.1f s after the second start "
                            "ended; the second start said:\n%s" %
                            (out.stdout.decode().strip() + out.stderr.decode().strip(),
                             self.frame, state.stdout.decode().strip(), time.monotonic() - handed,
                             done.stdout.decode(errors="replace")) +
                            "\nthe first start said:\n" + "\n".join(self.first_output[-30:]) +
                            self.first_stacks())
        log("first window active %.1f s after the second start ended" %
            (time.monotonic() - handed))
        state = run(["xprop", "-id", self.frame, "_NET_WM_STATE"], self.x_env()).stdout.decode()
        if "HIDDEN" in state:
            raise RoadError("the first window is still hidden: " + state)
        if len(self.windows(TITLE)) != 1:
            raise RoadError("more than one main window")
        poll("IMG_13 in the database",
             lambda: int(self.sql("SELECT count(*) FROM Content WHERE FullPath LIKE "
                                  "'%/IMG_13.jpg';").strip() or 0) >= 1, 60, 0.5)
        log("second start handed over; IMG_13 registered")

    def first_stacks(self):
        """The first program's thread stacks (gdb), for a failure that hangs it; empty without
        gdb."""
        if shutil.which("gdb") is None:
            return ""
        found = run(["pgrep", "-g", str(self.first.pid), "-x", "ORVBrowser"], os.environ.copy(),
                    check=False).stdout.decode().split()
        if not found:
            return "\nno ORVBrowser in the first start's process group"
        stacks = run(["gdb", "-p", found[0], "-batch", "-ex", "thread apply all bt 25"],
                     os.environ.copy(), check=False, timeout=120)
        lines = [line for line in stacks.stdout.decode(errors="replace").splitlines()
                 if line.startswith(("Thread", "#"))]
        return "\nthe first program's threads:\n" + "\n".join(lines)

    # ---- 9 ----

    def scroll_picture(self, n):
        """Scroll/'s picture n: the colour and day of IMG_k, the colours in reverse name order
        (its grid starts unlike the Pictures folder's)."""
        k = len(make_pictures.COLOURS) - n % len(make_pictures.COLOURS)
        return k, make_pictures.COLOURS[k - 1]

    def make_scroll_folder(self):
        """Scroll/: SCROLL pictures named zs-NNN.jpg (after IMG_k, before Archive's zz- in a list
        of names), hard links of twelve 640 x 480 models that carry a 64 x 48 EXIF thumbnail in
        a darker shade, too small for a cell, so that every cell shown needs a fine read."""
        folder = os.path.join(self.home, "Pictures", "Scroll")
        models = os.path.join(self.home, "scroll-models")
        os.makedirs(folder, exist_ok=True)
        os.makedirs(models, exist_ok=True)
        items = [(os.path.join(models, "model-%d.jpg" % k), colour, k)
                 for k, colour in enumerate(make_pictures.COLOURS, start=1)]
        make_pictures.write_jpegs(items)
        args = []
        for path, colour, _ in items:
            thumb = path + ".thumb.jpg"
            dark = bytes(c // 2 for c in colour)
            with open(thumb, "wb") as out:
                subprocess.run(["cjpeg", "-quality", "90"], input=b"P6\n64 48\n255\n" +
                               dark * (64 * 48), stdout=out, check=True)
            args += ["-q", "-overwrite_original", "-ThumbnailImage<=" + thumb, path, "-execute"]
        subprocess.run(["exiftool", "-@", "-"], input="\n".join(args).encode(), check=True,
                       stdout=subprocess.DEVNULL)
        for n in range(SCROLL):
            k, _ = self.scroll_picture(n)
            os.link(items[k - 1][0], os.path.join(folder, "zs-%03d.jpg" % n))
        self.scroll = SCROLL

    def program_cpu_ticks(self, pid):
        """The program's user and system time in clock ticks, from /proc/<pid>/stat."""
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def program_pid(self):
        found = run(["pgrep", "-g", str(self.first.pid), "-x", "ORVBrowser"], self.env,
                    check=False).stdout.decode().split()
        if len(found) != 1:
            raise RoadError("%d ORVBrowser processes in the first start's group" % len(found))
        return int(found[0])

    @staticmethod
    def picture_at(screen, x, y):
        """The index of the picture colour the pixel has, or -1."""
        pixel = screen.at(x, y)
        for i, colour in enumerate(make_pictures.COLOURS):
            if all(abs(a - b) <= 12 for a, b in zip(pixel, colour)):
                return i
        return -1

    def cell_kind(self, screen, x, y):
        """What the 20 x 14 block at (x, y) shows: the index of a Scroll/ picture's colour, -1
        for one colour that is no picture's (the background, a cell without its picture) and
        None for a mix."""
        for i, colour in enumerate(make_pictures.COLOURS):
            count, _ = screen.matches((x - 10, y - 7, x + 10, y + 7), colour, 12)
            if count == 20 * 14:
                return i
        first = screen.at(x, y)
        count, _ = screen.matches((x - 10, y - 7, x + 10, y + 7), first, 2)
        return -1 if count == 20 * 14 else None

    def page_downs(self):
        """The Scroll/ folder (the row below the Pictures folder's), its first cell clicked and
        20 Page Downs: the program's CPU time stops growing (a second with at most 2 % of a core)
        within IDLE_WITHIN seconds of the last key, and then every cell fully on screen shows
        its picture's colour, the places after the folder's last picture excepted."""
        run(["xdotool", "windowactivate", "--sync", self.frame], self.x_env(), check=False)
        self.click(30, PANE[1] + 10)
        tab_bottom = self.settled_tab_display_top()
        bx, by = self.cell_block(0)
        wanted = [make_pictures.COLOURS.index(self.scroll_picture(c)[1]) for c in range(3)]
        seen = {}
        # The folder rows (28 pixels each) after the All-contents row and the group's header:
        # the first whose grid's first cells, once they show pictures, are Scroll/'s.
        for row_top in (56, 84, 112, 140):
            self.click(60, tab_bottom + row_top + 14)

            def first_cells():
                screen = self.shot("scroll")
                kinds = [self.cell_kind(screen, *self.cell_centre(c, 0)) for c in range(3)]
                return kinds if all(k is not None and k >= 0 for k in kinds) else None

            try:
                seen[row_top] = poll("a folder's grid", first_cells, 20, 0.3)
            except RoadError:
                seen[row_top] = None
            if seen[row_top] == wanted:
                break
        else:
            raise RoadError("no folder row showed Scroll/'s grid: %s, %s wanted" %
                            (seen, wanted))
        run(["xdotool", "mousemove", "--sync", str(bx + 20), str(by + 15), "click", "1"],
            self.x_env())
        pid = self.program_pid()
        run(["xdotool", "key", "--clearmodifiers", "--delay", "50"] + ["Next"] * PAGE_DOWNS,
            self.x_env())
        last_key = time.monotonic()
        hertz = os.sysconf("SC_CLK_TCK")
        samples = [(last_key, self.program_cpu_ticks(pid))]
        idle_at = None
        # The check is of time itself (CPU time per wall second), so the program's ticks are
        # sampled every 0.1 s; the loop ends as soon as a quiet second is seen.
        while time.monotonic() - last_key < IDLE_WITHIN + 10:
            time.sleep(0.1)
            now = time.monotonic()
            samples.append((now, self.program_cpu_ticks(pid)))
            # The first second after which the growth stayed within 2 % of a core.
            start = [s for s in samples if now - s[0] >= 1.0]
            if start and samples[-1][1] - start[-1][1] <= 0.02 * hertz * (now - start[-1][0]):
                idle_at = start[-1][0] - last_key
                break
        used = (samples[-1][1] - samples[0][1]) / hertz
        if idle_at is None or idle_at > IDLE_WITHIN:
            raise RoadError("the program's CPU time still grew %s s after the last Page Down "
                            "(%.2f CPU-s since)" % ("%.1f" % idle_at if idle_at else "10+", used))
        log("20 Page Downs through %d pictures: CPU time stopped growing %.1f s after the last "
            "key (%.2f CPU-s after it)" % (SCROLL, idle_at, used))
        self.check_scroll_cells()

    def cell_centre(self, column, row_offset):
        bx, by = self.cell_block(column)
        return bx + 20, by + 15 + row_offset

    def check_scroll_cells(self):
        screen = self.shot("scroll-end")
        x, y, _, height = self.origin
        bottom = y + height - 24  # above the status bar
        # The information panel, still open from step 5, covers cells at the top right: those
        # are not on screen.
        covered = []
        for panel in self.windows(PANEL_TITLE):
            px, py, pw, ph = self.geometry(panel)
            covered.append((px - 30, py - 40, px + pw + 30, py + ph + 30))
        cx, _ = self.cell_centre(0, 0)
        # The rows: the column of the first cells' centres, where a picture's colour runs for
        # most of a picture's height.
        top = y + PANE[1]
        centres = []
        run_start = None
        for sy in range(top, bottom):
            if self.picture_at(screen, cx, sy) >= 0:
                run_start = sy if run_start is None else run_start
            else:
                if run_start is not None and sy - run_start >= PICTURE[1] - 30:
                    centres.append((run_start + sy) // 2)
                run_start = None
        if not centres:
            screen.save_png(self.x_env())
            raise RoadError("no row of pictures on screen after the Page Downs")
        # Every row at the cell pitch between the first and the screen's end, fully shown.
        rows = [centres[0] - CELL_PITCH * i for i in range(1, 8)
                if centres[0] - CELL_PITCH * i - PICTURE[1] // 2 >= top][::-1]
        rows += [centres[0] + CELL_PITCH * i for i in range(0, 12)
                 if centres[0] + CELL_PITCH * i + 20 < bottom]

        def shown(column, row):
            cx = self.cell_centre(column, 0)[0]
            if any(l <= cx <= r and t <= row <= b for l, t, r, b in covered):
                return "covered"
            return self.cell_kind(screen, cx, row)

        kinds = [[shown(c, r) for c in range(COLUMNS)] for r in rows]
        flat = [k for row in kinds for k in row if k != "covered"]
        pictures = sum(1 for k in flat if k is not None and k >= 0)
        # In name order the pictures come first; only the places after the folder's last
        # picture, in the last row, are empty.
        trailing = len(flat) - pictures
        order_kept = all(k is not None and k >= 0 for k in flat[:pictures])
        last_row = SCROLL % COLUMNS or COLUMNS
        if not order_kept or (trailing != 0 and trailing != COLUMNS - last_row) or len(rows) < 3:
            screen.save_png(self.x_env())
            raise RoadError("after the Page Downs the cells on screen show %s (rows at %s)" %
                            (kinds, rows))
        log("every cell on screen shows its picture: %d cells in %d rows" % (pictures, len(rows)))

    # ---- 10 ----

    def close(self):
        run(["xdotool", "key", "--window", self.frame, "alt+F4"], self.x_env())
        try:
            status = self.first.wait(30)
        except subprocess.TimeoutExpired:
            raise RoadError("the program did not end within 30 s after Alt+F4")
        if status != 0:
            raise RoadError("make run exited %d:\n%s" % (status, "\n".join(self.first_output)))
        pgid = self.first.pid
        left = []

        def group_gone():
            left[:] = run(["pgrep", "-g", str(pgid)], self.env,
                          check=False).stdout.decode().split()
            return not left

        try:
            poll("the program's process group to end", group_gone, 10, 0.1)
        except RoadError:
            raise RoadError("processes of the group are left: %s" % left)
        integrity = run(["sqlite3", self.database, "PRAGMA integrity_check;"],
                        self.env).stdout.decode().strip()
        if integrity != "ok":
            raise RoadError("integrity_check: " + integrity)
        hive = os.path.join(self.env["XDG_CONFIG_HOME"], "Kivo Corporation", "registry.db")
        names = run(["sqlite3", hive, "SELECT v.name FROM value v JOIN key k ON v.key = k.id "
                     "WHERE k.folded = 'windowplacement';"], self.env).stdout.decode().split()
        for wanted in ("ShowCmd", "BrowserView_CTP", "Property_Visible"):
            if wanted not in names:
                raise RoadError("WindowPlacement lacks %s: %s" % (wanted, names))
        log("closed with status 0; database ok; placement and location saved")

    def stop(self):
        if self.first is not None and self.first.poll() is None:
            try:
                os.killpg(self.first.pid, signal.SIGTERM)
                self.first.wait(20)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(self.first.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass


def run_road(road_class, args, steps):
    """Makes the pictures and walks the road's steps (method names) in order: 0 when all passed,
    1 when one failed (its screenshot kept), 77 without Xvfb."""
    if shutil.which("Xvfb") is None:
        print("Xvfb is not installed: the end-to-end road needs it "
              "(scripts/install-deps installs xvfb)")
        return 77
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print("road: missing tools: " + " ".join(missing))
        return 1
    road = road_class(args)
    try:
        road.archive = args.archive
        make_pictures.make(os.path.join(road.home, "Pictures"), args.archive)
        for step in steps:
            getattr(road, step)()
    except (RoadError, subprocess.TimeoutExpired) as error:
        log("FAILED: %s" % error)
        if road.display is not None:
            try:
                road.shot("failure").save_png(road.x_env())
            except RoadError:
                pass
        log("screenshots in " + road.work)
        road.stop()
        return 1
    road.stop()
    for name in os.listdir(road.work):
        if name.endswith(".ppm"):
            os.remove(os.path.join(road.work, name))
    shutil.rmtree(road.home, ignore_errors=True)
    log("passed")
    return 0


# The steps up to the grid, which the viewer's road walks too.
FIRST_STEPS = ["start_first", "answer_first_question", "follow_registration", "main_window",
               "check_calendar", "check_grid"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--archive", type=int, default=ARCHIVE,
                        help="hard links in Archive/ (%d by default)" % ARCHIVE)
    args = parser.parse_args()
    return run_road(Road, args, ["make_scroll_folder"] + FIRST_STEPS + [
        "copy_to_clipboard", "contents_tip", "information_panel", "menu_bar", "about",
        "second_start", "page_downs", "close"])


if __name__ == "__main__":
    sys.exit(main())
