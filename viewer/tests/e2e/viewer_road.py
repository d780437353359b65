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
3. Left shows "MOV_1.mp4 (13/14) ", which plays at once: two window grabs 500 ms apart differ
   inside the display rectangle, and the view outside it stays black. Once the movie has ended
   the grabs are equal again and show the movie's first frame (ffmpeg) within an MAE of 4 %.
4. Escape closes the viewer; the browser is the active window.
5. Alt+F4 on the browser: the program exits 0 within 30 s, nothing of its process group is
   left, the database passes its integrity check and the user hive holds the viewer's values.

Exit 77 (skipped) only when Xvfb is missing; any other missing tool fails. Screenshots of a
failed run stay in the work folder.
"""

import argparse
import os
import re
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

RED = "RED_1.jpg"
RED_SIZE = (800, 600)
RED_COLOUR = (220, 20, 20)
DISCS = ((300, 250), (500, 250))
GREY = (153, 153, 153)  # ImageMagick's gray60
COUNT = len(make_pictures.COLOURS) + 2  # the twelve pictures, the movie and RED_1
MOVIE_SIZE = (320, 240)
MOVIE_SECONDS = 2
VIEW_LEFT = open_road.VIEW_LEFT
VIEW_TOP = open_road.VIEW_TOP
BLACK = 8  # the largest channel of a pixel taken for the view's black


def title(name, k):
    return "%s (%d/%d) " % (name, k, COUNT)


def near(pixel, colour, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


class FullViewerRoad(open_road.ViewerRoad):
    def make_red(self):
        """RED_1.jpg beside the road's pictures: drawn by ImageMagick, encoded by cjpeg, tagged by
        exiftool."""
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
        """The grey picture's rectangle in the window (left, top, right, bottom): its longest
        grey run along the view's middle row and column."""
        width, height = screen.size()
        mid_y = (VIEW_TOP + height) // 2
        mid_x = (VIEW_LEFT + width) // 2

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

        left, right = longest((x, (x, mid_y)) for x in range(VIEW_LEFT, width))
        top, bottom = longest((y, (mid_x, y)) for y in range(VIEW_TOP, height))
        return left, top, right, bottom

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

    # ---- 4 ----

    def escape_viewer(self):
        self.key(self.window, "Escape")
        self.viewer_gone(self.window)
        left = run(["xdotool", "search", "--name", "MOV_1"], self.x_env(),
                   check=False).stdout.decode().split()
        if left:
            raise RoadError("windows named MOV_1 are left: %s" % left)

    # ---- 5 ----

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
        ["find_red_cell", "open_red", "check_red", "check_movie", "escape_viewer", "close_all"])


if __name__ == "__main__":
    sys.exit(main())
