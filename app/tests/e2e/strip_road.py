#!/usr/bin/env python3
"""The browser's control strip end to end, checked with outside tools only (Xvfb, openbox,
xdotool, xwininfo, ImageMagick, sqlite3).

    strip_road.py --source <repository> --build-dir <tree> --work <folder>

The user hive is made beforehand with the sqlite3 shell so that the strip shows its search box
("Configuration_showStringSearch" on); the library is make_pictures.py's without an archive.
1-4. The main road's first steps (make_run_road.py): `make run` on a virtual display, the
   first registration, the calendar and the folder's thumbnail grid.
5. A click on the grouping pull-down maps a popup menu (an override-redirect window, as
   xwininfo lists the root's children) whose top is the button's bottom and whose left is the
   button's left edge; with the window moved towards the screen's right edge by xdotool the
   popup stays inside the work area. Its Folder item (key F) shows as the new caption.
6. The photos-only toggle takes the movie's cell away (compare against the cell's earlier
   pixels) while the twelve JPEG cells stay; clicked again, the movie comes back.
7. Ctrl+F and "IMG_1" typed leave exactly the cells of IMG_1 and IMG_10 to IMG_12.
8. Alt+F4 ends the program with 0, and the user hive holds the folder grouping's key.

Exit 77 (skipped) only when Xvfb is missing; any other missing tool fails. Screenshots of a
failed run stay in the work folder.
"""

import argparse
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_pictures  # noqa: E402
import make_run_road  # noqa: E402
from make_run_road import PANE, Road, RoadError, log, poll, run  # noqa: E402

STRIP_HEIGHT = PANE[1]
SETTINGS = "Software/Kivo Corporation/Orvanta/Browser/1.0/Settings"
FOLDER_GROUP_KEY = 0x10008
SEARCH_BOX = 250       # the search box's left edge from the strip's right edge
TOGGLE_GAP = 5         # between the search box, the photos and the movies toggle
FRAME_ROWS = 16        # a pull-down's frame is at least this high; a label's letters are not


def key_id_sql(path):
    sql = "1"
    for part in path.split("/"):
        sql = "(SELECT id FROM key WHERE parent = %s AND folded = '%s')" % (sql, part.lower())
    return sql


def make_key_sql(path):
    parts = path.split("/")
    sql = ""
    for i in range(len(parts)):
        parent = key_id_sql("/".join(parts[:i])) if i else "1"
        sql += ("INSERT OR IGNORE INTO key(parent, name, folded) VALUES(%s, '%s', '%s');" %
                (parent, parts[i], parts[i].lower()))
    return sql


class StripRoad(Road):
    def start_first(self):
        hive = os.path.join(self.env["XDG_CONFIG_HOME"], "Kivo Corporation", "registry.db")
        os.makedirs(os.path.dirname(hive), exist_ok=True)
        name = "Configuration_showStringSearch"
        run(["sqlite3", hive,
             "CREATE TABLE key(id INTEGER PRIMARY KEY AUTOINCREMENT,"
             " parent INTEGER REFERENCES key(id), name TEXT NOT NULL, folded TEXT NOT NULL,"
             " UNIQUE(parent, folded));"
             "INSERT INTO key(id, parent, name, folded) VALUES(1, NULL, '', '');"
             "CREATE TABLE value(key INTEGER NOT NULL REFERENCES key(id) ON DELETE CASCADE,"
             " name TEXT NOT NULL, folded TEXT NOT NULL, type INTEGER NOT NULL,"
             " data BLOB NOT NULL, UNIQUE(key, folded));"
             "PRAGMA user_version = 1;" + make_key_sql(SETTINGS) +
             "INSERT INTO value(key, name, folded, type, data) VALUES(%s, '%s', '%s', 4, "
             "X'01000000');" % (key_id_sql(SETTINGS), name, name.lower())], self.env)
        super().start_first()

    def follow_registration(self):
        # A small library registers before its progress dialog would show: the database is
        # waited for instead.
        expected = len(make_pictures.COLOURS) + 1

        def registered():
            try:
                return int(self.sql("SELECT count(*) FROM Content;").strip()) == expected
            except (RoadError, ValueError, subprocess.SubprocessError):
                return False

        poll("%d Content rows" % expected, registered, 600, 0.5)
        log("registration done: %d Content rows" % expected)

    # ---- 5 ----

    def pull_down(self, screen):
        """The grouping pull-down's left edge and bottom (screen coordinates): the first column
        right of the strip's left edge with a frame of FRAME_ROWS non-face pixels, and the
        last non-face row of the column 10 pixels into it."""
        x, y, _, _ = self.origin
        left = x + PANE[0]
        for column in range(left + 2, left + 400):
            run_length = best = 0
            for row in range(y, y + STRIP_HEIGHT):
                run_length = run_length + 1 if screen.at(column, row) != self.face else 0
                best = max(best, run_length)
            if best >= FRAME_ROWS:
                bottom = y + STRIP_HEIGHT - 1
                while bottom > y and screen.at(column + 10, bottom) == self.face:
                    bottom -= 1
                return column, bottom + 1
        raise RoadError("no pull-down in the strip")

    def caption_ink(self, screen, left, bottom):
        """The dark pixels of the pull-down's caption (its first 120 columns)."""
        x, y, _, _ = self.origin
        top = y + (STRIP_HEIGHT - (bottom - y)) + 2
        return sum(1 for cx in range(left + 3, left + 120) for cy in range(top, bottom - 2)
                   if sum(screen.at(cx, cy)) < 200)

    def open_pull_down(self, name):
        screen = self.shot(name)
        left, bottom = self.pull_down(screen)
        run(["xdotool", "mousemove", "--sync", str(left + 15), str(bottom - 8), "click", "1"],
            self.x_env())
        popup = poll("the grouping menu", self.menus, 30)
        return screen, left, bottom, popup[0]

    def escape_strip_menu(self):
        def closed():
            if not self.menus():
                return True
            run(["xdotool", "key", "--clearmodifiers", "Escape"], self.x_env())
            return False
        poll("Escape to close the menu", closed, 30, 0.5)

    def menus(self):
        """The open menus: popups larger than the one-pixel helper windows Qt maps."""
        return [p for p in self.popups(sub_menus=True) if p[2] - p[0] > 20 and p[3] - p[1] > 20]

    def strip_grouping(self):
        screen, left, bottom, popup = self.open_pull_down("strip")
        if popup[1] != bottom or popup[0] != left:
            raise RoadError("the grouping menu at %s, the button's left %d and bottom %d" %
                            (popup, left, bottom))
        log("grouping menu at %s: below the button (left %d, bottom %d)" % (popup, left,
                                                                          bottom))
        self.escape_strip_menu()

        # Near the right edge the menu keeps inside the work area.
        work = self.work_area()
        frame_x = self.geometry(self.frame)[0]
        moved_x = work[2] - (left - frame_x) - 40
        run(["xdotool", "windowmove", "--sync", self.frame, str(moved_x), "0"], self.x_env())
        saved = self.origin
        dx = self.geometry(self.frame)[0] - frame_x
        self.origin = (saved[0] + dx, saved[1], saved[2], saved[3])
        try:
            poll("the window at the right edge",
                 lambda: self.pull_down(self.shot("strip-right"))[0] < work[2] - 20, 30, 0.3)
            _, right_left, _, right_popup = self.open_pull_down("strip-right")
            if right_popup[0] < work[0] or right_popup[2] > work[2]:
                raise RoadError("the grouping menu at %s leaves the work area %s (button at "
                                "%d)" % (right_popup, work, right_left))
            log("at the right edge the menu stays in the work area: %s" % (right_popup,))
            self.escape_strip_menu()
        finally:
            run(["xdotool", "windowmove", "--sync", self.frame, str(frame_x), "0"],
                self.x_env())
            self.origin = saved

        # The Folder item becomes the caption: a longer text than the day's.
        before = self.caption_ink(screen, left, bottom)
        poll("the window back at the left", lambda: self.pull_down(self.shot("strip-back"))[0]
             == left, 30, 0.3)
        self.open_pull_down("strip-folder")
        run(["xdotool", "key", "--clearmodifiers", "f"], self.x_env())
        poll("the menu to close", lambda: not self.menus(), 30)
        after = [0]

        def longer():
            after[0] = self.caption_ink(self.shot("strip-folder-caption"), left, bottom)
            return after[0] > before
        poll("the caption of the folder grouping", longer, 30, 0.3)
        log("the caption shows the folder grouping (%d dark pixels, %d before)" %
            (after[0], before))

    # ---- 6 ----

    def cell_difference(self, screen, index, colour):
        """compare's AE count of cell `index`'s central block against the colour."""
        bx, by = self.cell_block(index)
        cell = os.path.join(self.work, "cell.png")
        patch = os.path.join(self.work, "patch.png")
        run(["convert", screen.path + ".ppm", "-crop", "40x30+%d+%d" % (bx, by), "+repage",
             cell], self.env)
        run(["convert", "-size", "40x30", "xc:rgb(%d,%d,%d)" % colour, patch], self.env)
        done = run(["compare", "-metric", "AE", "-fuzz", "6%", cell, patch, "null:"], self.env,
                   check=False)
        text = done.stderr.decode().strip().split()[0] if done.stderr else "?"
        try:
            return int(float(text))
        except ValueError:
            return -1

    def movie_cell(self, screen, name):
        bx, by = self.cell_block(len(make_pictures.COLOURS))
        path = os.path.join(self.work, name + ".png")
        run(["convert", screen.path + ".ppm", "-crop", "40x30+%d+%d" % (bx, by), "+repage",
             path], self.env)
        return path

    def changed(self, a, b):
        done = run(["compare", "-metric", "AE", "-fuzz", "6%", a, b, "null:"], self.env,
                   check=False)
        text = done.stderr.decode().strip().split()[0] if done.stderr else "?"
        return float(text) > 0 if re.match(r"^[0-9.]+$", text) else True

    def toggle_photos(self):
        x, y, width, _ = self.origin
        strip_right = x + width
        photos_right = strip_right - SEARCH_BOX - TOGGLE_GAP
        run(["xdotool", "mousemove", "--sync", str(photos_right - 11),
             str(y + STRIP_HEIGHT // 2), "click", "1"], self.x_env())

    def pictures_stay(self, screen):
        return all(self.cell_difference(screen, k - 1, c) == 0
                   for k, c in enumerate(make_pictures.COLOURS, start=1))

    def strip_photos_only(self):
        earlier = self.movie_cell(self.shot("movie-before"), "movie-before")
        self.toggle_photos()

        def movie_gone():
            screen = self.shot("photos-only")
            if self.changed(self.movie_cell(screen, "movie-now"), earlier) and \
                    self.pictures_stay(screen):
                return screen
            return None
        poll("the movie's cell to go with the JPEG cells staying", movie_gone, 30, 0.3)
        log("photos only: the movie's cell is gone, the twelve pictures stay")
        self.toggle_photos()

        def movie_back():
            screen = self.shot("every-type")
            return not self.changed(self.movie_cell(screen, "movie-back"), earlier)
        poll("the movie's cell to come back", movie_back, 30, 0.3)
        log("every type again: the movie's cell is back")

    # ---- 7 ----

    def strip_search(self):
        run(["xdotool", "key", "--clearmodifiers", "ctrl+f"], self.x_env())
        run(["xdotool", "type", "--delay", "60", "IMG_1"], self.x_env())
        wanted = [1, 10, 11, 12]

        def filtered():
            screen = self.shot("search")
            if any(self.cell_difference(screen, i, make_pictures.COLOURS[k - 1]) != 0
                   for i, k in enumerate(wanted)):
                return None
            # Nothing after them: the next cell's place shows the grid's background.
            bx, by = self.cell_block(len(wanted))
            gap = self.cell_block(0)
            if screen.at(bx + 20, by + 15) != screen.at(gap[0] + 20 - 64, gap[1] + 15):
                return None
            screen.save_png(self.x_env())
            return True
        poll("the cells of IMG_1 and IMG_10 to IMG_12 alone", filtered, 30, 0.3)
        log("search IMG_1: the cells of IMG_1, IMG_10, IMG_11 and IMG_12 alone")

    # ---- 8 ----

    def close(self):
        super().close()
        hive = os.path.join(self.env["XDG_CONFIG_HOME"], "Kivo Corporation", "registry.db")
        data = run(["sqlite3", hive, "SELECT hex(data) FROM value WHERE key = %s AND folded = "
                    "'configuration_viewgroupsortkey';" % key_id_sql(SETTINGS)],
                   self.env).stdout.decode().strip()
        wanted = "%08X" % int.from_bytes(FOLDER_GROUP_KEY.to_bytes(4, "little"), "big")
        if data != wanted:
            raise RoadError("the saved group key is %r, %s wanted" % (data, wanted))
        log("the user hive holds the folder grouping's key")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--archive", type=int, default=0)
    args = parser.parse_args()
    return make_run_road.run_road(
        StripRoad, args, make_run_road.FIRST_STEPS + ["strip_grouping", "strip_photos_only",
                                                      "strip_search", "close"])


if __name__ == "__main__":
    sys.exit(main())
