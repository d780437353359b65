#!/usr/bin/env python3
"""The contents viewer's road end to end, checked with outside tools only (Xvfb, openbox,
xdotool, ImageMagick, ffmpeg, sqlite3).

    viewer_road.py --source <repository> --build-dir <tree> --work <folder> [--archive COUNT]

The main road's pictures (app/tests/e2e/make_pictures.py) and RED_1.jpg, a grey 800 x 600
picture with two red discs taken a day after the movie: fourteen contents in the folder.

1. `make run` on a virtual display; the main road's first steps up to the folder's grid
   (app/tests/e2e/make_run_road.py), then the screen is polled until RED_1's cell shows.
2. A double click on RED_1's cell opens the viewer titled "RED_1.jpg (14/14) "; it shows the
   grey, and the disc centres, mapped through the fitted rectangle, are red.
3. The program button's menu, then its red-eye item: the tool appears; a click on each disc's
   centre (mapped through the picture the tool shows fitted), then OK; the viewer's title ends
   with the edit mark.
4. Ctrl+S: the overwrite question appears and its Yes button is clicked; the title loses the
   edit mark.
5. The saved file: djpeg reads it, ImageMagick finds 800 x 600 at quality 96, exiftool the
   fixture's date and model and an upright or absent Orientation; the disc centres are no
   longer red-dominant and the grey is kept; the Content row's size is the file's.
6. Left shows "MOV_1.mp4 (13/14) ", which plays at once: two window grabs 500 ms apart differ
   inside the display rectangle, and the view outside it stays black. Once the movie has ended
   the grabs are equal again and show the movie's first frame (ffmpeg) within an MAE of 4 %.
7. Escape closes the viewer; no window is named MOV_1 and the browser is the active window.
8. Alt+F4 on the browser: the program exits 0 within 30 s, nothing of its process group is
   left, the database passes its integrity check and the user hive holds the viewer's values.

Exit 77 (skipped) only when Xvfb is missing; any other missing tool fails. Screenshots of a
failed run stay in the work folder.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "app", "tests", "e2e"))
import make_pictures  # noqa: E402
import make_run_road  # noqa: E402
import open_road  # noqa: E402
from make_run_road import RoadError, log, poll, run  # noqa: E402

# What this road runs beyond the main road's tools.
ROAD_TOOLS = ("cjpeg", "djpeg", "exiftool", "ffmpeg", "identify", "stat")
RED = "RED_1.jpg"
RED_SIZE = (800, 600)
RED_COLOUR = (220, 20, 20)
DISCS = ((300, 250), (500, 250))
GREY = (153, 153, 153)  # ImageMagick's gray60
COUNT = len(make_pictures.COLOURS) + 2  # the twelve pictures, the movie and RED_1
MOVIE_SIZE = (320, 240)
MOVIE_SECONDS = 2
EDIT_MARK = "[edited]"  # the "Strings/Editing" text
TOOL_TITLE = "Red-Eye Reduction"
# The red-eye item of the program menu: the sixth enabled item (the automatic correction, four
# slider tools, then the red-eye tool).
RED_EYE_ITEM = 6
# The tool's layout: 10 pixels around its view, the buttons 10 from the bottom and the view 20
# above them; OK and Cancel 85 x 23 with 10 between them and Cancel 10 from the right.
TOOL_MARGIN = 10
TOOL_BUTTON = (85, 23)
TOOL_VIEW_ABOVE_BUTTONS = 20
# The overwrite question (template 172): Yes and No, 75 x 23 with 4 between them, centred in one
# row whose bottom is 15 above the client area's.
QUESTION_BUTTON = (75, 23)
QUESTION_GAP = 4
QUESTION_ROW_BOTTOM = 15
SAVE_QUALITY = "96"
VIEW_LEFT = open_road.VIEW_LEFT
VIEW_TOP = open_road.VIEW_TOP
BLACK = 8  # the largest channel of a pixel taken for the view's black


def title(name, k):
    return "%s (%d/%d) " % (name, k, COUNT)


def near(pixel, colour, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def red_dominant(pixel):
    """Red above both other channels by more than 40."""
    r, g, b = pixel[:3]
    return r - max(g, b) > 40


class FullViewerRoad(open_road.ViewerRoad):
    def make_red(self):
        """RED_1.jpg beside the road's pictures: drawn by ImageMagick, encoded by cjpeg, tagged by
        exiftool."""
        missing = [t for t in ROAD_TOOLS if shutil.which(t) is None]
        if missing:
            raise RoadError("missing tools: " + " ".join(missing))
        path = os.path.join(self.home, "Pictures", RED)
        draws = []
        for x, y in DISCS:
            draws += ["-draw", "circle %d,%d %d,%d" % (x, y, x + 12, y)]
        drawn = run(["convert", "-size", "%dx%d" % RED_SIZE, "xc:gray60",
                     "-fill", "rgb(%d,%d,%d)" % RED_COLOUR] + draws + ["ppm:-"], self.env)
        encoded = run(["cjpeg"], self.env, input_bytes=drawn.stdout)
        with open(path, "wb") as out:
            out.write(encoded.stdout)
        run(["exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=2024:05:21 10:00:00",
             "-Model=Fixture", path], self.env)
        log("%s made: %s" % (RED, run(["identify", path], self.env).stdout.decode().strip()))

    def follow_registration(self):
        expected = COUNT + self.archive

        def registered():
            try:
                return int(self.sql("SELECT count(*) FROM Content;").strip()) == expected
            except (RoadError, ValueError, subprocess.SubprocessError):
                return False

        poll("%d Content rows" % expected, registered, 600, 0.5)
        log("registration done: %d Content rows" % expected)

    # ---- 1 ----

    def red_cell_candidates(self):
        """The central blocks where RED_1's cell may lie: last in the grid's row, or first in
        the next row when the row is full."""
        bx, by = self.cell_block(COUNT - 1)
        x, _, width, _ = self.origin
        candidates = []
        if bx + 40 < x + width:
            candidates.append((bx, by))
        first, _ = self.cell_block(0)
        candidates.append((first, by + make_run_road.CELL_PITCH))
        return candidates

    def find_red_cell(self):
        """Polls the screen until a candidate cell's centre is RED_1's grey."""
        def grey_cell():
            screen = self.shot("red-cell")
            for bx, by in self.red_cell_candidates():
                grey = sum(1 for dx in range(0, 40, 4) for dy in range(0, 30, 3)
                           if near(screen.at(bx + dx, by + dy), GREY, 10))
                if grey >= 90:
                    screen.save_png(self.x_env())
                    return bx, by
            return None

        self.red_cell = poll("RED_1's cell in the grid", grey_cell, 60, 0.5)
        log("RED_1's cell at %s" % (self.red_cell,))

    # ---- 2 ----

    def open_red(self):
        bx, by = self.red_cell
        run(["xdotool", "mousemove", "--sync", str(bx + 20), str(by + 15)], self.x_env())
        run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"], self.x_env())
        self.window = self.titled(title(RED, COUNT))
        log("viewer %s titled %r" % (self.window, title(RED, COUNT)))

    def titled(self, text):
        done = run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                    "^%s$" % re.escape(text)], self.x_env(), timeout=60)
        ids = done.stdout.decode().split()
        if not ids:
            raise RoadError("no window titled %r" % text)
        return ids[0]

    def fitted_rect(self, screen):
        """The grey picture's rectangle in the viewer's view (left, top, right, bottom)."""
        width, height = screen.size()
        return self.grey_rect(screen, (VIEW_LEFT + width) // 2, (VIEW_TOP + height) // 2,
                              VIEW_LEFT, VIEW_TOP, width, height)

    def check_red(self):
        """The grey fills a rectangle of the picture's shape, and the discs' centres mapped
        into it are red within 16."""
        last = {}

        def shown():
            screen = self.window_shot(self.window, "red")
            left, top, right, bottom = self.fitted_rect(screen)
            last["rect"] = (left, top, right, bottom)
            if right - left < 200:
                return None
            scale = (right - left) / float(RED_SIZE[0])
            if abs((bottom - top) - RED_SIZE[1] * scale) > 3:
                return None
            pixels = []
            for x, y in DISCS:
                pixels.append(screen.at(int(left + (x + 0.5) * scale),
                                        int(top + (y + 0.5) * scale)))
            last["discs"] = pixels
            if not all(near(p, RED_COLOUR, 16) for p in pixels):
                return None
            screen.save_png(self.x_env())
            return (left, top, right, bottom), pixels

        try:
            rect, pixels = poll("RED_1's grey and discs in the viewer", shown, 30, 0.3)
        except RoadError:
            raise RoadError("RED_1 in the viewer: grey rectangle %s, disc centres %s" %
                            (last.get("rect"), last.get("discs")))
        log("viewer shows RED_1 at %s; disc centres %s" % (rect, pixels))

    # ---- 3 ----

    def grey_rect(self, screen, mid_x, mid_y, left, top, right, bottom):
        """The longest grey runs along the row mid_y and the column mid_x inside the bounds:
        the fitted picture's rectangle (left, top, right, bottom)."""
        def longest(points):
            best, start, last = (0, 0), None, None
            for p, (x, y) in points:
                if near(screen.at(x, y), GREY, 10):
                    start = p if start is None else start
                    last = p
                    if last + 1 - start > best[1] - best[0]:
                        best = (start, last + 1)
                else:
                    start = None
            return best

        x0, x1 = longest((x, (x, mid_y)) for x in range(left, right))
        y0, y1 = longest((y, (mid_x, y)) for y in range(top, bottom))
        return x0, y0, x1, y1

    def red_eye(self):
        run(["xdotool", "mousemove", "--window", self.window, "--sync",
             str(open_road.PROGRAM[0]), str(open_road.PROGRAM[1])], self.x_env())
        run(["xdotool", "click", "1"], self.x_env())
        poll("the program menu", lambda: len(self.windows_any()) > 0, 10)
        run(["xdotool", "key", "--delay", "150"] + ["Down"] * RED_EYE_ITEM + ["Return"],
            self.x_env())
        tool = self.titled(TOOL_TITLE)
        log("red-eye tool %s" % tool)
        # The picture fitted in the tool's view, found by its grey.
        last = {}

        def fitted():
            screen = self.window_shot(tool, "red-eye-tool")
            width, height = screen.size()
            view_bottom = height - TOOL_MARGIN - TOOL_BUTTON[1] - TOOL_VIEW_ABOVE_BUTTONS
            rect = self.grey_rect(screen, width // 2, (TOOL_MARGIN + view_bottom) // 2,
                                  TOOL_MARGIN, TOOL_MARGIN, width - TOOL_MARGIN, view_bottom)
            last["rect"] = rect
            left, top, right, bottom = rect
            scale = (right - left) / float(RED_SIZE[0])
            if right - left < 200 or abs((bottom - top) - RED_SIZE[1] * scale) > 3:
                return None
            screen.save_png(self.x_env())
            return rect, scale, (width, height)

        try:
            rect, scale, size = poll("RED_1 fitted in the tool", fitted, 30, 0.3)
        except RoadError:
            raise RoadError("the tool's grey rectangle: %s" % (last.get("rect"),))
        log("the tool shows RED_1 at %s" % (rect,))
        for x, y in DISCS:
            at = (int(rect[0] + (x + 0.5) * scale), int(rect[1] + (y + 0.5) * scale))
            run(["xdotool", "mousemove", "--window", tool, "--sync", str(at[0]), str(at[1]),
                 "click", "1"], self.x_env())
            log("clicked the disc at %s in the tool at %s" % ((x, y), at))
        # Each click queues a correction the tool shows: the disc's centre turns from red.
        def corrected():
            screen = self.window_shot(tool, "red-eye-corrected")
            pixels = [screen.at(int(rect[0] + (x + 0.5) * scale),
                                int(rect[1] + (y + 0.5) * scale)) for x, y in DISCS]
            last["pixels"] = pixels
            return all(not red_dominant(p) for p in pixels) or None

        try:
            poll("both discs corrected in the tool", corrected, 30, 0.3)
        except RoadError:
            raise RoadError("the tool's disc centres after the clicks: %s" % last.get("pixels"))
        width, height = size
        ok = (width - TOOL_MARGIN - 2 * TOOL_BUTTON[0] - TOOL_MARGIN + TOOL_BUTTON[0] // 2,
              height - TOOL_MARGIN - TOOL_BUTTON[1] // 2)
        run(["xdotool", "mousemove", "--window", tool, "--sync", str(ok[0]), str(ok[1]),
             "click", "1"], self.x_env())
        poll("the tool to close", lambda: tool not in self.windows_any(), 30)
        self.titled(title(RED, COUNT) + EDIT_MARK)
        log("viewer titled %r" % (title(RED, COUNT) + EDIT_MARK))

    # ---- 4 ----

    def save_over(self):
        self.key(self.window, "ctrl+s")
        question = self.new_window(make_run_road.TITLE, (self.frame,))
        _, _, width, height = self.geometry(question)
        row = 2 * QUESTION_BUTTON[0] + QUESTION_GAP
        yes = ((width - row) // 2 + QUESTION_BUTTON[0] // 2,
               height - QUESTION_ROW_BOTTOM - QUESTION_BUTTON[1] // 2)
        run(["xdotool", "mousemove", "--window", question, "--sync", str(yes[0]), str(yes[1]),
             "click", "1"], self.x_env())
        log("the overwrite question %s (%dx%d): Yes at %s" % (question, width, height, yes))
        self.titled(title(RED, COUNT))
        log("viewer titled %r again" % title(RED, COUNT))

    # ---- 5 ----

    def check_saved(self):
        path = os.path.join(self.home, "Pictures", RED)
        run(["djpeg", "-outfile", os.devnull, path], self.env)
        found = run(["identify", "-format", "%w %h %Q", path], self.env).stdout.decode().strip()
        if found != "%d %d %s" % (RED_SIZE + (SAVE_QUALITY,)):
            raise RoadError("identify gives %r for the saved %s" % (found, RED))
        tags = run(["exiftool", "-s", "-DateTimeOriginal", "-Model", path],
                   self.env).stdout.decode()
        if not re.search(r"^DateTimeOriginal\s*: 2024:05:21 10:00:00$", tags, re.M) or \
                not re.search(r"^Model\s*: Fixture$", tags, re.M):
            raise RoadError("the saved tags: %s" % tags)
        orientation = run(["exiftool", "-s3", "-n", "-Orientation", path],
                          self.env).stdout.decode().strip()
        if orientation not in ("", "1"):
            raise RoadError("the saved Orientation is %r" % orientation)

        def pixel(x, y):
            text = run(["convert", path, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:"],
                       self.env).stdout.decode().strip()
            values = re.findall(r"\d+(?:\.\d+)?%?", text)
            if len(values) == 1:  # gray(v)
                values *= 3
            if len(values) < 3:
                raise RoadError("convert gave %r for the pixel at %d,%d" % (text, x, y))
            return tuple(int(round(float(v[:-1]) * 2.55)) if v.endswith("%") else int(float(v))
                         for v in values[:3])

        discs = [pixel(x, y) for x, y in DISCS]
        if any(red_dominant(p) for p in discs):
            raise RoadError("the saved disc centres are still red: %s" % discs)
        corner = pixel(100, 100)
        if not near(corner, GREY, 6):
            raise RoadError("the saved grey at 100,100 is %s" % (corner,))
        size = os.stat(path).st_size
        stated = run(["stat", "-c", "%s", path], self.env).stdout.decode().strip()

        def recorded():
            rows = self.sql("SELECT FileSize FROM Content WHERE FullPath = '%s';" % path).split()
            return rows == [stated] or None

        try:
            poll("the Content row's size of the saved file", recorded, 30, 0.5)
        except RoadError:
            raise RoadError("Content's FileSize %s, the file's %s" % (
                self.sql("SELECT FileSize FROM Content WHERE FullPath = '%s';" % path).split(),
                stated))
        log("saved %s: %s, %s; discs %s, grey %s; %d bytes in the file and its row" %
            (RED, found, " ".join(tags.split()), discs, corner, size))

    # ---- 6 ----

    def view_bottom(self, screen):
        """The view's last row: the black column just inside its left edge ends there."""
        _, height = screen.size()
        y = VIEW_TOP + 2
        while y < height and max(screen.at(VIEW_LEFT + 1, y)) <= BLACK:
            y += 1
        return y

    def movie_rect(self, bottom, width):
        """Where the auto mode puts the movie: its own size centred, or fitted when larger."""
        area_w, area_h = width - VIEW_LEFT, bottom - VIEW_TOP
        scale = min(1.0, area_w / float(MOVIE_SIZE[0]), area_h / float(MOVIE_SIZE[1]))
        w, h = int(round(MOVIE_SIZE[0] * scale)), int(round(MOVIE_SIZE[1] * scale))
        left = VIEW_LEFT + (area_w - w) // 2
        top = VIEW_TOP + (area_h - h) // 2
        return left, top, left + w, top + h

    def outside_black(self, screen, rect, bottom):
        """The number of view pixels outside the rectangle (sampled every 4) that are not
        black."""
        width, _ = screen.size()
        left, top, right, low = rect
        lit = 0
        for y in range(VIEW_TOP, bottom, 4):
            for x in range(VIEW_LEFT, width, 4):
                inside = left - 2 <= x < right + 2 and top - 2 <= y < low + 2
                if not inside and max(screen.at(x, y)) > BLACK:
                    lit += 1
        return lit

    def crop(self, screen, rect, name):
        left, top, right, bottom = rect
        path = os.path.join(self.work, "%s.png" % name)
        run(["convert", screen.path + ".ppm", "-crop",
             "%dx%d+%d+%d" % (right - left, bottom - top, left, top), "+repage", path],
            self.x_env())
        return path

    def difference(self, a, b):
        """compare's normalised mean absolute error of two pictures of one size."""
        done = run(["compare", "-metric", "MAE", a, b, "null:"], self.x_env(), check=False)
        match = re.search(r"\(([0-9.eE+-]+)\)", done.stderr.decode())
        if not match:
            raise RoadError("compare gave no MAE: %s" % done.stderr.decode())
        return float(match.group(1))

    def check_movie(self):
        self.key(self.window, "Left")
        self.titled(title(make_pictures.MOVIE, COUNT - 1))
        log("viewer titled %r" % title(make_pictures.MOVIE, COUNT - 1))
        # The movie plays at once: once its picture shows, two grabs half a second apart differ
        # inside the rectangle.
        def showing():
            shot = self.window_shot(self.window, "movie-a")
            width, _ = shot.size()
            bottom = self.view_bottom(shot)
            rect = self.movie_rect(bottom, width)
            points = [(x, y) for y in range(rect[1], rect[3], 8)
                      for x in range(rect[0], rect[2], 8)]
            lit = sum(1 for x, y in points if max(shot.at(x, y)) > BLACK)
            return (shot, bottom, rect) if points and lit * 2 > len(points) else None

        first, bottom, rect = poll("the movie's picture", showing, 20, 0.1)
        started = time.monotonic()
        log("view to row %d; the movie at %s" % (bottom, rect))
        time.sleep(0.5)
        second = self.window_shot(self.window, "movie-b")
        a = self.crop(first, rect, "movie-a")
        b = self.crop(second, rect, "movie-b")
        moving = self.difference(a, b)
        if moving <= 0.0:
            first.save_png(self.x_env())
            second.save_png(self.x_env())
            raise RoadError("the movie's picture did not change in 500 ms at %s" % (rect,))
        for shot in (first, second):
            lit = self.outside_black(shot, rect, bottom)
            if lit:
                shot.save_png(self.x_env())
                raise RoadError("%d view pixels outside the movie's rectangle %s are not black" %
                                (lit, rect))
        log("the movie plays: the grabs differ by %.4f, the view around it is black" % moving)
        # Its two seconds and one more: the grabs are equal again and show the first frame.
        remaining = MOVIE_SECONDS + 1 - (time.monotonic() - started)
        if remaining > 0:
            time.sleep(remaining)
        frame = os.path.join(self.work, "movie-first.png")
        movie = os.path.join(self.home, "Pictures", make_pictures.MOVIE)
        run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-ss", "0", "-i", movie,
             "-frames:v", "1", frame], self.env)
        scaled = os.path.join(self.work, "movie-first-scaled.png")
        run(["convert", frame, "-resize", "%dx%d!" % (rect[2] - rect[0], rect[3] - rect[1]),
             scaled], self.env)
        last = {}

        def still():
            c = self.crop(self.window_shot(self.window, "movie-c"), rect, "movie-c")
            time.sleep(0.5)
            d = self.crop(self.window_shot(self.window, "movie-d"), rect, "movie-d")
            last["between"] = self.difference(c, d)
            last["first"] = self.difference(d, scaled)
            return last["between"] == 0.0 and last["first"] <= 0.04 or None

        try:
            poll("the movie's first frame after its end", still, 20, 0.2)
        except RoadError:
            raise RoadError("after the movie: grabs differ by %s, from ffmpeg's first frame by %s"
                            % (last.get("between"), last.get("first")))
        log("after its end the movie shows its first frame (MAE %.4f)" % last["first"])

    # ---- 7 ----

    def escape_viewer(self):
        self.key(self.window, "Escape")
        self.viewer_gone(self.window)
        left = run(["xdotool", "search", "--name", "MOV_1"], self.x_env(),
                   check=False).stdout.decode().split()
        if left:
            raise RoadError("windows named MOV_1 are left: %s" % left)

    # ---- 8 ----

    def close_all(self):
        self.close()
        self.check_settings()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--archive", type=int, default=open_road.ARCHIVE)
    args = parser.parse_args()
    return make_run_road.run_road(
        FullViewerRoad, args,
        ["make_red"] + make_run_road.FIRST_STEPS +
        ["find_red_cell", "open_red", "check_red", "red_eye", "save_over", "check_saved",
         "check_movie", "escape_viewer", "close_all"])


if __name__ == "__main__":
    sys.exit(main())
