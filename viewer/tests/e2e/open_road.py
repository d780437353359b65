#!/usr/bin/env python3
"""The contents viewer opened from the browser end to end, checked with outside tools only
(Xvfb, openbox, xdotool, xwininfo, ImageMagick, sqlite3).

    open_road.py --source <repository> --build-dir <tree> --work <folder> [--archive COUNT]

1-4. The main road's first steps (app/tests/e2e/make_run_road.py): `make run` on a virtual
   display, the first registration, the calendar and the folder's thumbnail grid.
5. A double click on IMG_3's cell opens the viewer titled "IMG_3.jpg (3/13) "; its picture is
   IMG_3's colour along the middle row of the display area, at least 300 pixels long and centred
   in it. Right shows IMG_4, Left IMG_3 again.
   The program button's menu opens "Brightness/Contrast" beside the viewer (right of it with
   the bottoms aligned, or at the work area's right edge); a click on the brightness slider
   raises the mean of the shown picture (ImageMagick), and Cancel brings its pixels back
   exactly.
   The rotate-right button turns IMG_3's file a quarter clockwise (exiftool reads Orientation
   6) and the shown colour run from landscape to portrait; rotate left brings 1 back and the
   landscape run.
6. Esc closes the viewer: the browser is the active window again and the settings hold the
   viewer's splitter and placement.
7. A second double click opens the viewer at the size it had. The program button's menu
   corrects IMG_3 automatically ("[edited]" in the title); Right asks to save, Save As takes a
   name typed by xdotool, and the new JPEG is in the folder (file) and the database (sqlite3),
   inserted after IMG_3. Alt+F4 closes the viewer, and Alt+F4 on the browser ends the program
   with 0.

Exit 77 (skipped) only when Xvfb is missing; any other missing tool fails. Screenshots of a
failed run stay in the work folder.
"""

import argparse
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "app", "tests", "e2e"))
import make_pictures  # noqa: E402
import make_run_road  # noqa: E402
from make_run_road import Road, RoadError, Screen, log, poll, run  # noqa: E402

ARCHIVE = 20
COUNT = len(make_pictures.COLOURS) + 1  # the twelve pictures and the movie
VIEW_LEFT = 100  # the film strip (90) and the splitter (10)
VIEW_TOP = 44    # the tool-bar row
TOLERANCE = 8
# The centres of the rotate buttons (main tool bar) in the viewer's client area.
ROTATE_RIGHT = (434, 21)
ROTATE_LEFT = (474, 21)
PROGRAM = (522, 21)
# In the brightness and contrast tool's client area: the brightness slider's channel and Cancel.
BRIGHTNESS_SLIDER = (250, 66)
TOOL_CANCEL = (305, 179)
TOOL_TITLE = "Brightness/Contrast"
SAVED_NAME = "Beach"


def title_of(k):
    return "%s (%d/%d) " % (make_pictures.jpeg_name(k), k, COUNT)


class ViewerRoad(Road):
    def follow_registration(self):
        # A small library registers before its progress dialog would show: the database is
        # waited for instead.
        expected = len(make_pictures.COLOURS) + 1 + self.archive

        def registered():
            try:
                return int(self.sql("SELECT count(*) FROM Content;").strip()) == expected
            except (RoadError, ValueError, subprocess.SubprocessError):
                return False

        poll("%d Content rows" % expected, registered, 600, 0.5)
        log("registration done: %d Content rows" % expected)

    def viewer(self, k):
        """The viewer's window once it is titled for picture k."""
        wanted = "^%s$" % re.escape(title_of(k))
        done = run(["xdotool", "search", "--sync", "--onlyvisible", "--name", wanted],
                   self.x_env(), timeout=60)
        ids = done.stdout.decode().split()
        if not ids:
            raise RoadError("no window titled %r" % title_of(k))
        return ids[0]

    def open_viewer(self, k):
        bx, by = self.cell_block(k - 1)
        run(["xdotool", "mousemove", "--sync", str(bx + 20), str(by + 15)], self.x_env())
        run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"], self.x_env())
        window = self.viewer(k)
        log("viewer %s titled %r" % (window, title_of(k)))
        return window

    def window_shot(self, window, name):
        self.shots += 1
        return WindowScreen(self.x_env(), self.work, "%02d-%s" % (self.shots, name), window)

    def check_picture(self, window, k):
        """IMG_k's colour along the middle row of the display area: a run of at least 300
        pixels, centred in the area within 2 pixels."""
        colour = make_pictures.COLOURS[k - 1]
        last = {}

        def shown():
            screen = self.window_shot(window, "viewer-%d" % k)
            width, height = screen.size()
            y = (VIEW_TOP + height) // 2
            best = (0, 0)
            start = None
            for x in range(VIEW_LEFT, width + 1):
                inside = x < width and all(
                    abs(a - b) <= TOLERANCE for a, b in zip(screen.at(x, y), colour))
                if inside and start is None:
                    start = x
                elif not inside and start is not None:
                    if x - start > best[1] - best[0]:
                        best = (start, x)
                    start = None
            last.update(run=best, width=width, height=height)
            if best[1] - best[0] < 300:
                return None
            centre = (best[0] + best[1]) / 2.0
            if abs(centre - (VIEW_LEFT + width) / 2.0) > 2:
                return None
            screen.save_png(self.x_env())
            return best

        try:
            found = poll("IMG_%d's colour in the viewer" % k, shown, 30, 0.3)
        except RoadError:
            hints = run(["xprop", "-id", window, "WM_NORMAL_HINTS"], self.x_env(),
                        check=False).stdout.decode()
            raise RoadError("IMG_%d's colour in the viewer: the longest run %s in %dx%d; %s" %
                            (k, last.get("run"), last.get("width", 0), last.get("height", 0),
                             " ".join(hints.split())))
        log("viewer shows IMG_%d: x %d to %d" % (k, found[0], found[1]))

    def run_lengths(self, window, colour, name):
        """The longest runs of the colour along the display area's middle row and column."""
        screen = self.window_shot(window, name)
        width, height = screen.size()
        mid_y = (VIEW_TOP + height) // 2
        mid_x = (VIEW_LEFT + width) // 2

        def longest(points):
            best = run_now = 0
            for x, y in points:
                if all(abs(a - b) <= TOLERANCE for a, b in zip(screen.at(x, y), colour)):
                    run_now += 1
                    best = max(best, run_now)
                else:
                    run_now = 0
            return best

        across = longest((x, mid_y) for x in range(VIEW_LEFT, width))
        down = longest((mid_x, y) for y in range(VIEW_TOP, height))
        return across, down

    def orientation(self, k):
        path = os.path.join(self.home, "Pictures", make_pictures.jpeg_name(k))
        return run(["exiftool", "-s3", "-n", "-Orientation", path], self.env).stdout.decode().strip()

    def rotate(self, window, k, button, orientation, portrait):
        """A click on the rotate button; the file's Orientation and the shown run's shape."""
        run(["xdotool", "mousemove", "--window", window, "--sync", str(button[0]),
             str(button[1])], self.x_env())
        run(["xdotool", "click", "1"], self.x_env())
        colour = make_pictures.COLOURS[k - 1]
        last = {}

        def turned():
            last["orientation"] = self.orientation(k)
            if last["orientation"] != orientation:
                return None
            across, down = self.run_lengths(window, colour, "rotated-%d-%s" % (k, orientation))
            last["runs"] = (across, down)
            if min(across, down) < 100 or (down > across) != portrait:
                return None
            return across, down

        try:
            across, down = poll("IMG_%d turned to Orientation %s" % (k, orientation), turned,
                                60, 0.5)
        except RoadError:
            raise RoadError("IMG_%d after the rotation: Orientation %r, runs across and down %s" %
                            (k, last.get("orientation"), last.get("runs")))
        log("IMG_%d rotated: Orientation %s, the colour %d across and %d down" %
            (k, orientation, across, down))

    def new_window(self, title, others=()):
        """A visible window of the title that is none of `others`."""
        def found():
            for w in self.windows(title):
                if w not in others:
                    return w
            return None
        return poll("a window titled %r" % title, found, 30)

    def save_as(self, window, k):
        """The automatic correction from the program menu, then Right: the save question's
        Save As, the name typed, the new file and its row."""
        run(["xdotool", "mousemove", "--window", window, "--sync", str(PROGRAM[0]),
             str(PROGRAM[1])], self.x_env())
        run(["xdotool", "click", "1"], self.x_env())
        # The menu's first item is the automatic correction.
        poll("the program menu", lambda: len(self.windows_any()) > 0, 10)
        run(["xdotool", "key", "--delay", "150", "Down", "Return"], self.x_env())
        edited = "^%s$" % re.escape(title_of(k) + "[edited]")
        run(["xdotool", "search", "--sync", "--onlyvisible", "--name", edited], self.x_env(),
            timeout=60)
        log("IMG_%d corrected: titled %r" % (k, title_of(k) + "[edited]"))
        self.key(window, "Right")
        question = self.new_window(make_run_road.TITLE, (self.frame,))
        # The focus starts on Cancel; Save As is two buttons before it.
        run(["xdotool", "windowactivate", "--sync", question], self.x_env(), check=False)
        run(["xdotool", "key", "--delay", "100", "shift+Tab", "shift+Tab", "Return"],
            self.x_env())
        names = self.new_window("Save As")
        run(["xdotool", "windowactivate", "--sync", names], self.x_env(), check=False)
        run(["xdotool", "key", "ctrl+a"], self.x_env())
        run(["xdotool", "type", "--delay", "50", SAVED_NAME], self.x_env())
        # The type box, then the save button, which Return presses.
        run(["xdotool", "key", "--delay", "100", "Tab", "Tab", "Return"], self.x_env())
        path = os.path.join(self.home, "Pictures", SAVED_NAME + ".jpg")

        def written():
            if not os.path.exists(path):
                return None
            kind = run(["file", "-b", path], self.env, check=False).stdout.decode()
            rows = self.sql("SELECT count(*) FROM Content WHERE FullPath = '%s';" % path)
            return kind if kind.startswith("JPEG image data") and rows.strip() == "1" else None

        kind = poll("%s.jpg written and registered" % SAVED_NAME, written, 60, 0.5)
        log("saved as %s.jpg: %s" % (SAVED_NAME, kind.split(",")[0]))
        # The copy is inserted after IMG_3 and opened, then the move the question held back
        # runs: IMG_4 follows it, the fifth of fourteen.
        title = "%s (%d/%d) " % (make_pictures.jpeg_name(k + 1), k + 2, COUNT + 1)
        run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
             "^%s$" % re.escape(title)], self.x_env(), timeout=60)
        log("viewer titled %r" % title)

    def view_crop(self, window, name):
        """A block of the shown picture left of the display area's centre (the tool may cover
        the right), as a PNG file."""
        screen = self.window_shot(window, name)
        width, height = screen.size()
        centre = ((VIEW_LEFT + width) // 2, (VIEW_TOP + height) // 2)
        crop = "200x100+%d+%d" % (centre[0] - 250, centre[1] - 50)
        path = os.path.join(self.work, "%s-crop.png" % name)
        run(["convert", screen.path + ".ppm", "-crop", crop, "+repage", path], self.x_env())
        return path

    def mean(self, path):
        return float(run(["identify", "-format", "%[fx:mean]", path],
                         self.x_env()).stdout.decode())

    def brightness(self, window):
        """The brightness tool from the program menu: placed beside the viewer, a click on its
        slider brightens the view, Cancel restores it exactly."""
        before = self.view_crop(window, "before-tool")
        run(["xdotool", "mousemove", "--window", window, "--sync", str(PROGRAM[0]),
             str(PROGRAM[1])], self.x_env())
        run(["xdotool", "click", "1"], self.x_env())
        poll("the program menu", lambda: len(self.windows_any()) > 0, 10)
        # The automatic correction, the separator, then brightness and contrast.
        run(["xdotool", "key", "--delay", "150", "Down", "Down", "Return"], self.x_env())
        done = run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                    "^%s$" % re.escape(TOOL_TITLE)], self.x_env(), timeout=60)
        tool = done.stdout.decode().split()[0]
        viewer = self.outer(window)
        placed = poll("the tool placed", lambda: self.outer(tool) if self.outer(tool)[2] > 0
                      else None, 10)
        work = self.work_area()
        width = placed[2] - placed[0]
        if viewer[2] + width <= work[2]:
            if abs(placed[0] - viewer[2]) > 2 or abs(placed[3] - viewer[3]) > 2:
                raise RoadError("the tool at %s, not right of the viewer at %s" %
                                (placed, viewer))
        elif abs(placed[2] - work[2]) > 2 or abs(placed[3] - viewer[3]) > 2:
            raise RoadError("the tool at %s, not at the work area's right edge %s with the "
                            "viewer's bottom %d" % (placed, work, viewer[3]))
        log("tool at %s beside the viewer at %s" % (placed, viewer))
        old = self.mean(before)
        run(["xdotool", "mousemove", "--window", tool, "--sync", str(BRIGHTNESS_SLIDER[0]),
             str(BRIGHTNESS_SLIDER[1])], self.x_env())
        run(["xdotool", "click", "1"], self.x_env())
        brighter = poll("a brighter view", lambda: (lambda m: m if m > old + 0.02 else None)(
            self.mean(self.view_crop(window, "brightened"))), 30, 0.3)
        log("view mean %.3f, %.3f before" % (brighter, old))
        run(["xdotool", "mousemove", "--window", tool, "--sync", str(TOOL_CANCEL[0]),
             str(TOOL_CANCEL[1])], self.x_env())
        run(["xdotool", "click", "1"], self.x_env())
        poll("the tool to close", lambda: tool not in self.windows_any(), 30)

        def restored():
            after = self.view_crop(window, "cancelled")
            done = run(["compare", "-metric", "AE", before, after, "null:"], self.x_env(),
                       check=False)
            return done.stderr.decode().strip() == "0"

        poll("the view's pixels back", restored, 30, 0.3)
        log("Cancel brought the view's pixels back")

    def key(self, window, key):
        run(["xdotool", "windowactivate", "--sync", window], self.x_env(), check=False)
        run(["xdotool", "key", "--clearmodifiers", key], self.x_env())

    def viewer_gone(self, window):
        def gone():
            return window not in self.windows_any()
        poll("the viewer to close", gone, 30)
        active = poll("an active window", lambda: run(
            ["xdotool", "getactivewindow", "getwindowname"], self.x_env(),
            check=False).stdout.decode().strip() or None, 10)
        if active != make_run_road.TITLE:
            raise RoadError("after the viewer the active window is %r" % active)
        log("viewer closed; %r is active" % active)

    def windows_any(self):
        done = run(["xdotool", "search", "--onlyvisible", "--name", "."], self.x_env(),
                   check=False)
        return done.stdout.decode().split()

    def size_of(self, window):
        out = run(["xdotool", "getwindowgeometry", window], self.x_env()).stdout.decode()
        match = re.search(r"Geometry:\s*(\d+)x(\d+)", out)
        if not match:
            raise RoadError("xdotool gave no geometry for %s: %s" % (window, out))
        return int(match.group(1)), int(match.group(2))

    def check_settings(self):
        hive = os.path.join(self.env["XDG_CONFIG_HOME"], "Kivo Corporation", "registry.db")
        names = run(["sqlite3", hive, "SELECT v.name FROM value v JOIN key k ON v.key = k.id "
                     "WHERE k.folded = 'contentsviewer';"], self.env).stdout.decode().split()
        for wanted in ("SplitterPos", "NormalPosition_Right"):
            if wanted not in names:
                raise RoadError("ContentsViewer lacks %s: %s" % (wanted, names))
        log("ContentsViewer holds %s" % " ".join(sorted(names)))

    def viewer_steps(self):
        window = self.open_viewer(3)
        self.check_picture(window, 3)
        size = self.size_of(window)
        self.rotate(window, 3, ROTATE_RIGHT, "6", True)
        self.rotate(window, 3, ROTATE_LEFT, "1", False)
        self.key(window, "Right")
        self.viewer(4)
        self.check_picture(window, 4)
        self.key(window, "Left")
        self.viewer(3)
        self.check_picture(window, 3)
        self.brightness(window)
        self.key(window, "Escape")
        self.viewer_gone(window)
        self.check_settings()

        window = self.open_viewer(3)
        again = self.size_of(window)
        if again != size:
            raise RoadError("the viewer opened at %s, it closed at %s" % (again, size))
        log("viewer opened again at %dx%d" % again)
        self.save_as(window, 3)
        # The window manager's Alt+F4 closes the window as its close box does.
        self.key(window, "alt+F4")
        self.viewer_gone(window)


class WindowScreen(Screen):
    """One window (import -window) as a PPM picture, read as the road's screens are."""

    def __init__(self, env, work, name, window):
        self.path = os.path.join(work, name + ".png")
        # A window that the window manager is just mapping or framing cannot be read for a
        # moment ("Resource temporarily unavailable"): it is asked again.
        def grab():
            done = run(["import", "-window", window, "-depth", "8", "ppm:-"], env, check=False)
            return done.stdout if done.returncode == 0 and done.stdout.startswith(b"P6") else None
        data = poll("a picture of window " + window, grab, 10)
        with open(self.path + ".ppm", "wb") as out:
            out.write(data)
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not match:
            raise RoadError("import gave no PPM picture of window " + window)
        self.width, self.height = int(match.group(1)), int(match.group(2))
        self.pixels = data[match.end():]

    def size(self):
        return self.width, self.height


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--archive", type=int, default=ARCHIVE)
    args = parser.parse_args()
    return make_run_road.run_road(
        ViewerRoad, args, make_run_road.FIRST_STEPS + ["viewer_steps", "close"])


if __name__ == "__main__":
    sys.exit(main())
