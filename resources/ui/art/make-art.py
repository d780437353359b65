#!/usr/bin/env python3
"""Draws the icon, badge and view pictures of resources/ui/art with ImageMagick's convert.

Each picture is drawn at four times its size and reduced with a box filter (antialiased edges),
then written as a PNG with alpha (32-bit entries of images.xml) or flattened onto white without
alpha (24-bit entries). Letters use DejaVu Sans Bold of fonts-dejavu-core. Run it from anywhere;
it rewrites the PNGs beside itself. The pictures are the project's own work (see NOTICE.md).
"""
import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "DejaVu-Sans-Bold"
S = 4  # supersampling factor


def star(cx, cy, outer, inner, turn=-90.0):
    points = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = math.radians(turn + 36.0 * i)
        points.append(f"{cx + r * math.cos(a):.1f},{cy + r * math.sin(a):.1f}")
    return " ".join(points)


def badge(fill, text, size=9):
    """A rounded square in a colour with a white word, 22 x 22."""
    return [
        "-fill", fill, "-stroke", "white", "-strokewidth", str(S),
        "-draw", f"roundrectangle {1*S},{1*S} {21*S-1},{21*S-1} {5*S},{5*S}",
        "-stroke", "none", "-fill", "white", "-font", FONT, "-pointsize", str(size * S),
        "-gravity", "center", "-annotate", "+0+0", text, "-gravity", "northwest",
    ]


def frame(w, h, film):
    """A picture or film frame inside w x h."""
    ops = ["-fill", "#e8e8e8", "-stroke", "#7a7a7a", "-strokewidth", str(S),
           "-draw", f"rectangle {1*S},{2*S} {(w-1)*S-1},{(h-2)*S-1}"]
    if film:
        for x in range(3, w - 2, 4):
            ops += ["-stroke", "none", "-fill", "#7a7a7a",
                    "-draw", f"rectangle {x*S},{3*S} {(x+2)*S-1},{4*S-1}",
                    "-draw", f"rectangle {x*S},{(h-4)*S} {(x+2)*S-1},{(h-3)*S-1}"]
    return ops


def broken(w, h):
    return ["-stroke", "#d03030", "-strokewidth", str(2 * S), "-fill", "none",
            "-draw", f"polyline {4*S},{(h-5)*S} {9*S},{9*S} {12*S},{14*S} {(w-4)*S},{5*S}"]


def unknown(w, h):
    return ["-stroke", "none", "-fill", "#5a5a5a", "-font", FONT, "-pointsize", str(12 * S),
            "-gravity", "center", "-annotate", "+0+0", "?", "-gravity", "northwest"]


def folder(w, h, open_=False, net=False):
    ops = ["-stroke", "#a07a10", "-strokewidth", str(S), "-fill", "#f2c94c",
           "-draw", f"polygon {2*S},{5*S} {10*S},{5*S} {12*S},{7*S} {(w-2)*S},{7*S} "
                    f"{(w-2)*S},{(h-3)*S} {2*S},{(h-3)*S}"]
    if open_:
        ops += ["-fill", "#f7dc86",
                "-draw", f"polygon {5*S},{11*S} {(w-1)*S},{11*S} {(w-4)*S},{(h-3)*S} {2*S},{(h-3)*S}"]
    if net:
        ops += ["-stroke", "#1f5fb0", "-strokewidth", str(S), "-fill", "#cfe3ff",
                "-draw", f"circle {(w-7)*S},{(h-7)*S} {(w-7)*S},{(h-12)*S}",
                "-draw", f"line {(w-12)*S},{(h-7)*S} {(w-2)*S},{(h-7)*S}",
                "-draw", f"line {(w-7)*S},{(h-12)*S} {(w-7)*S},{(h-2)*S}"]
    return ops


def all_images(w, h):
    ops = []
    for i, shade in enumerate(["#9bb7d9", "#c3d6ee", "#ffffff"]):
        o = 2 + 3 * i
        ops += ["-stroke", "#4a6a90", "-strokewidth", str(S), "-fill", shade,
                "-draw", f"rectangle {o*S},{(o+1)*S} {(o+13)*S},{(o+11)*S}"]
    return ops


def triangle(w, h, down):
    if down:
        pts = f"{3*S},{5*S} {(w-3)*S},{5*S} {w/2*S},{(h-4)*S}"
    else:
        pts = f"{4*S},{3*S} {(w-4)*S},{h/2*S} {4*S},{(h-3)*S}"
    return ["-stroke", "none", "-fill", "#606060", "-draw", f"polygon {pts}"]


def details_arrow(w, h, expanded):
    """The mail dialog's details button: a dark arrow down while the details are hidden, up
    while they show."""
    if expanded:
        pts = f"{3*S},{(h-5)*S} {(w-3)*S},{(h-5)*S} {w/2*S},{4*S}"
    else:
        pts = f"{3*S},{5*S} {(w-3)*S},{5*S} {w/2*S},{(h-4)*S}"
    return ["-stroke", "none", "-fill", "#404040", "-draw", f"polygon {pts}"]


def panel_glyph(w, h, expanded):
    """The information panel's group glyph: a white arrow, down when the group is open."""
    if expanded:
        pts = f"{2*S},{4*S} {(w-2)*S},{4*S} {w/2*S},{(h-3)*S}"
    else:
        pts = f"{4*S},{2*S} {(w-3)*S},{h/2*S} {4*S},{(h-2)*S}"
    return ["-stroke", "none", "-fill", "#ffffff", "-draw", f"polygon {pts}"]


def rounded(w, h, fill, stroke):
    return ["-stroke", stroke, "-strokewidth", str(S), "-fill", fill,
            "-draw", f"roundrectangle {1*S},{1*S} {(w-1)*S-1},{(h-1)*S-1} {4*S},{4*S}"]


def arrows(w, h, left):
    """Four 24 x 24 states stacked: normal, pressed, hot, disabled."""
    ops = []
    fills = ["#4a4a4a", "#1f5fb0", "#3b7dd8", "#b0b0b0"]
    for i, f in enumerate(fills):
        y = i * 24
        if left:
            pts = f"{16*S},{(y+5)*S} {6*S},{(y+12)*S} {16*S},{(y+19)*S}"
        else:
            pts = f"{8*S},{(y+5)*S} {18*S},{(y+12)*S} {8*S},{(y+19)*S}"
        ops += ["-stroke", "none", "-fill", f, "-draw", f"polygon {pts}"]
    return ops


def tab(w, h, fill, top):
    if top:
        pts = f"0,0 {w*S},0 {w*S},{(h-3)*S} {w/2*S},{h*S} 0,{(h-3)*S}"
    else:
        pts = f"0,{3*S} {w/2*S},0 {w*S},{3*S} {w*S},{h*S} 0,{h*S}"
    return ["-stroke", "#808080", "-strokewidth", str(S), "-fill", fill, "-draw", f"polygon {pts}"]


def film(w, h, end):
    ops = ["-stroke", "none", "-fill", "#202020"]
    if end == "upper":
        ops += ["-draw", f"roundrectangle 0,0 {w*S-1},{(h+6)*S} {6*S},{6*S}"]
    elif end == "lower":
        ops += ["-draw", f"roundrectangle 0,{-6*S} {w*S-1},{h*S-1} {6*S},{6*S}"]
    else:
        ops += ["-draw", f"rectangle 0,0 {w*S-1},{h*S-1}"]
    ops += ["-fill", "#f0f0f0"]
    first = 4 if end == "upper" else 2
    for y in range(first, h - 3, 8):
        for x in (4, w - 9):
            ops += ["-draw", f"roundrectangle {x*S},{y*S} {(x+5)*S},{(y+4)*S} {S},{S}"]
    return ops


def seekbar(w, h):
    return ["-stroke", "none", "-fill", "#e03030",
            "-draw", f"polygon 0,0 {w*S},0 {w*S},{5*S} {w/2*S},{9*S} 0,{5*S}",
            "-draw", f"rectangle {(w/2-1)*S},{8*S} {(w/2+1)*S},{h*S}"]


def seek_track(w, h, fill, back="#efefef"):
    """A seek slider's channel, played (fill) or not, across the middle of w x h."""
    top = (h - 4) // 2
    return ["-fill", back, "-draw", f"rectangle 0,0 {w*S},{h*S}",
            "-stroke", "none", "-fill", fill,
            "-draw", f"rectangle 0,{top*S} {w*S},{(top+4)*S-1}"]


def seek_thumb(w, h, back="#efefef"):
    """Three thumbs side by side: normal, hover, pressed."""
    cell = w // 3
    ops = ["-fill", back, "-draw", f"rectangle 0,0 {w*S},{h*S}"]
    for i, fill in enumerate(["#f8f8f8", "#dce8fa", "#a8c4ec"]):
        x = i * cell
        ops += ["-fill", fill, "-stroke", "#5a6e8c", "-strokewidth", str(S),
                "-draw", f"roundrectangle {(x+1)*S},{1*S} {(x+cell-1)*S-1},{(h-1)*S-1} {3*S},{3*S}"]
    return ops


def slide_show_tools(w, h):
    """The slide-show bar's strip: 12 cells of 24 x 24 (pause, play, unused, previous, next,
    sound, muted, volume down, volume up, options, end), dark glyphs with a white rim."""
    def poly(cell, points):
        return "polygon " + " ".join(f"{(cell * 24 + x) * S},{y * S}" for x, y in points)

    def rect(cell, x0, y0, x1, y1):
        return f"rectangle {(cell * 24 + x0) * S},{y0 * S} {(cell * 24 + x1) * S},{y1 * S}"

    speaker = [(4, 9), (8, 9), (13, 4), (13, 20), (8, 15), (4, 15)]
    shapes = {
        0: [rect(0, 6, 5, 10, 19), rect(0, 14, 5, 18, 19)],
        1: [poly(1, [(7, 4), (7, 20), (19, 12)])],
        2: [rect(2, 6, 6, 18, 18)],
        4: [poly(4, [(17, 4), (17, 20), (5, 12)])],
        5: [poly(5, [(7, 4), (7, 20), (19, 12)])],
        6: [poly(6, speaker), rect(6, 15, 11, 20, 13)],
        7: [poly(7, speaker), rect(7, 15, 7, 17, 17)],
        8: [poly(8, speaker), rect(8, 15, 11, 20, 13)],
        9: [poly(9, speaker), rect(9, 15, 11, 20, 13), rect(9, 16.5, 9.5, 18.5, 14.5)],
        10: [rect(10, 4, 6, 20, 9), rect(10, 4, 11, 20, 14), rect(10, 4, 16, 20, 19)],
        11: [rect(11, 5, 5, 19, 19)],
    }
    ops = ["-stroke", "white", "-strokewidth", str(S), "-fill", "#26323d"]
    for cell, draws in shapes.items():
        for d in draws:
            ops += ["-draw", d]
    return ops


def magnifier(w, h):
    return ["-stroke", "#404040", "-strokewidth", str(2 * S), "-fill", "rgba(255,255,255,0.6)",
            "-draw", f"circle {6.5*S},{6.5*S} {6.5*S},{1.5*S}",
            "-strokewidth", str(3 * S), "-draw", f"line {10*S},{10*S} {15*S},{15*S}"]


def stars(w, h):
    ops = []
    looks = [("#ffffff", "#a0a0a0"), ("#f5b800", "#b07800"), ("#ff8a3d", "#c04a00")]
    for i, (fill, stroke) in enumerate(looks):
        cy = (i * 20 + 10.5) * S
        ops += ["-stroke", stroke, "-strokewidth", str(S), "-fill", fill,
                "-draw", f"polygon {star(10 * S, cy, 9 * S, 3.8 * S)}"]
    return ops


def navigator_popup(w, h):
    return ["-stroke", "#505050", "-strokewidth", str(S), "-fill", "rgba(40,40,40,0.85)",
            "-draw", f"roundrectangle {1*S},{1*S} {(w-1)*S},{(h-1)*S} {10*S},{10*S}"]


def separator(w, h):
    return ["-fill", "#282828", "-draw", f"rectangle 0,0 {w*S},{h*S}",
            "-fill", "#6a6a6a", "-draw", f"rectangle {17*S},{4*S} {18*S-1},{(h-4)*S}"]


def pencil(w, h):
    return badge("#e0a000", "") + [
        "-stroke", "white", "-strokewidth", str(3 * S),
        "-draw", f"line {6*S},{16*S} {15*S},{7*S}",
        "-stroke", "none", "-fill", "white",
        "-draw", f"polygon {4*S},{18*S} {5*S},{14*S} {8*S},{17*S}"]


def search_clear(w, h):
    # Four 16 x 16 pictures stacked: normal, pressed, disabled, hover; a cross in a disc.
    out = []
    for i, fill in enumerate(["#9a9a9a", "#5a5a5a", "#d0d0d0", "#c04040"]):
        cx, cy = 8 * S, (16 * i + 8) * S
        out += ["-stroke", "none", "-fill", fill, "-draw", f"circle {cx},{cy} {cx + 6 * S},{cy}",
                "-stroke", "white", "-strokewidth", str(2 * S),
                "-draw", f"line {cx - 3 * S},{cy - 3 * S} {cx + 3 * S},{cy + 3 * S}",
                "-draw", f"line {cx - 3 * S},{cy + 3 * S} {cx + 3 * S},{cy - 3 * S}"]
    return out


def import_close(w, h):
    # Four 12 x 12 pictures stacked for a dark window: normal, pressed, disabled, hover; a
    # white cross, on a lighter square when pressed or under the pointer.
    out = []
    for i, (plate, cross) in enumerate([(None, "#e0e0e0"), ("#808080", "#ffffff"),
                                        (None, "#6a6a6a"), ("#5a5a5a", "#ffffff")]):
        top = 12 * i
        if plate:
            out += ["-stroke", "none", "-fill", plate,
                    "-draw", f"rectangle 0,{top*S} {12*S-1},{(top+12)*S-1}"]
        out += ["-stroke", cross, "-strokewidth", str(1.5 * S),
                "-draw", f"line {3*S},{(top+3)*S} {9*S},{(top+9)*S}",
                "-draw", f"line {3*S},{(top+9)*S} {9*S},{(top+3)*S}"]
    return out


def search_menu(w, h):
    # A magnifier with the small arrow of a menu.
    return ["-stroke", "#505050", "-strokewidth", str(2 * S), "-fill", "none",
            "-draw", f"circle {6*S},{6*S} {10*S},{6*S}",
            "-strokewidth", str(3 * S), "-draw", f"line {9*S},{9*S} {12*S},{12*S}",
            "-stroke", "none", "-fill", "#505050",
            "-draw", f"polygon {11*S},{13*S} {16*S},{13*S} {13.5*S},{16*S}"]


def strip_toggle(w, h, glyph):
    """A two-state picture button of the browser's control strip: eight 22 x 22 cells stacked,
    the unchecked state's normal, pressed, disabled and hover pictures, then the checked
    state's. The checked cells stand on a sunken blue plate; the glyph is greyed when disabled."""
    out = []
    faces = [None, "#c8d4e4", None, "#e4ecf6", "#b4c8e4", "#98b4dc", "#d0d8e4", "#c4d6ee"]
    for i, face in enumerate(faces):
        top = 22 * i
        if face is not None:
            out += ["-stroke", "#7890b0", "-strokewidth", str(S), "-fill", face,
                    "-draw", f"roundrectangle {1*S},{(top+1)*S} {21*S},{(top+21)*S} {3*S},{3*S}"]
        ink = "#a8a8a8" if i in (2, 6) else "#303a48"
        out += glyph(top, ink)
    return out


def photo_glyph(top, ink):
    # A picture frame with a hill and a sun.
    return ["-stroke", ink, "-strokewidth", str(1.5 * S), "-fill", "none",
            "-draw", f"rectangle {5*S},{(top+6)*S} {17*S},{(top+16)*S}",
            "-stroke", "none", "-fill", ink,
            "-draw", f"polygon {6*S},{(top+15)*S} {10*S},{(top+10)*S} {13*S},{(top+13)*S} "
                     f"{16*S},{(top+11)*S} {16*S},{(top+15)*S}",
            "-draw", f"circle {14*S},{(top+8.5)*S} {15*S},{(top+8.5)*S}"]


def movie_glyph(top, ink):
    # A strip of film with a play mark.
    out = ["-stroke", "none", "-fill", ink,
           "-draw", f"rectangle {5*S},{(top+5)*S} {17*S},{(top+17)*S}",
           "-fill", "white"]
    for y in (6, 9, 12, 15):
        out += ["-draw", f"rectangle {6*S},{(top+y)*S} {7*S},{(top+y+1)*S}",
                "-draw", f"rectangle {15*S},{(top+y)*S} {16*S},{(top+y+1)*S}"]
    out += ["-draw", f"polygon {9.5*S},{(top+8)*S} {13.5*S},{(top+11)*S} {9.5*S},{(top+14)*S}"]
    return out


def scenes_glyph(top, ink):
    # A movie cut into three scenes.
    out = ["-stroke", ink, "-strokewidth", str(1.2 * S), "-fill", "none"]
    for x in (3, 9, 15):
        out += ["-draw", f"rectangle {x*S},{(top+7)*S} {(x+4)*S},{(top+15)*S}"]
    return out


def whole_glyph(top, ink):
    # A movie in one piece.
    return ["-stroke", ink, "-strokewidth", str(1.2 * S), "-fill", "none",
            "-draw", f"rectangle {4*S},{(top+7)*S} {18*S},{(top+15)*S}",
            "-stroke", "none", "-fill", ink,
            "-draw", f"polygon {9.5*S},{(top+8.5)*S} {13.5*S},{(top+11)*S} {9.5*S},{(top+13.5)*S}"]


def out_of_ranking(w, h):
    return ["-stroke", "#c03030", "-strokewidth", str(3 * S), "-fill", "white",
            "-draw", f"circle {11*S},{11*S} {11*S},{2*S}",
            "-draw", f"line {5*S},{17*S} {17*S},{5*S}"]


def movie(w, h):
    return badge("#404040", "") + [
        "-stroke", "none", "-fill", "white",
        "-draw", f"polygon {8*S},{6*S} {16*S},{11*S} {8*S},{16*S}"]


# file name, width, height, depth, drawing
def app_icon(w, h):
    """The program's icon: a framed picture of a sun over a hill on a blue rounded square."""
    m = w / 8
    return [
        "-stroke", "none", "-fill", "#2f6db5",
        "-draw", f"roundrectangle 0,0 {w*S-1},{h*S-1} {w*S/6},{h*S/6}",
        "-fill", "white",
        "-draw", f"rectangle {m*S},{(m+h/8)*S} {(w-m)*S-1},{(h-m-h/16)*S-1}",
        "-fill", "#7fc4ff",
        "-draw", f"rectangle {(m+1)*S},{(m+h/8+1)*S} {(w-m-1)*S-1},{(h-m-h/16-1)*S-1}",
        "-fill", "#ffd23f",
        "-draw", f"circle {w*2/3*S},{(h*3/8+h/16)*S} {(w*2/3+w/12+1)*S},{(h*3/8+h/16)*S}",
        "-fill", "#3a8a3a",
        "-draw", f"polygon {(m+1)*S},{(h-m-h/16-1)*S} {w*2/5*S},{h/2*S} "
                 f"{w*3/5*S},{(h-m-h/16-1)*S}",
    ]


def banner(w, h, analysis):
    """A dialog banner: a soft band with a stack of pictures and, for the database, a drum of
    records, or for the analysis a magnifying glass over the top picture."""
    ops = ["-fill", "#dfe9f7", "-stroke", "#9db4d8", "-strokewidth", str(S),
           "-draw", f"roundrectangle {2*S},{2*S} {(w-2)*S-1},{(h-2)*S-1} {10*S},{10*S}"]
    for i, x in enumerate((18, 30, 42)):
        y = 10 + 4 * (2 - i)
        ops += ["-fill", "#ffffff", "-stroke", "#7a7a7a", "-strokewidth", str(S),
                "-draw", f"rectangle {x*S},{y*S} {(x+36)*S-1},{(y+28)*S-1}",
                "-fill", "#8fc16d", "-stroke", "none",
                "-draw", f"polygon {(x+3)*S},{(y+25)*S} {(x+14)*S},{(y+12)*S} "
                         f"{(x+22)*S},{(y+20)*S} {(x+33)*S},{(y+25)*S}",
                "-fill", "#f2c94c", "-draw", f"circle {(x+27)*S},{(y+8)*S} {(x+30)*S},{(y+8)*S}"]
    if analysis:
        ops += ["-fill", "none", "-stroke", "#3a6fd8", "-strokewidth", str(3 * S),
                "-draw", f"circle {62*S},{22*S} {72*S},{22*S}",
                "-draw", f"line {69*S},{30*S} {78*S},{40*S}"]
    else:
        for y in (34, 26, 18):
            ops += ["-fill", "#3a6fd8", "-stroke", "#24488f", "-strokewidth", str(S),
                    "-draw", f"ellipse {94*S},{(y+8)*S} {12*S},{4*S} 0,180",
                    "-draw", f"rectangle {82*S},{y*S} {106*S},{(y+8)*S}",
                    "-fill", "#6f9be8", "-draw", f"ellipse {94*S},{y*S} {12*S},{4*S} 0,360"]
    text = "Content analysis" if analysis else "Your picture library"
    ops += ["-stroke", "none", "-fill", "#24488f", "-font", FONT, "-pointsize", str(15 * S),
            "-annotate", f"+{122*S}+{34*S}", text]
    return ops


def pan_cursor(w, h, directions):
    """The middle-button panning pointers: a small ring with the arrows of the directions it
    scrolls in (the origin kinds), or one arrow pointing away from it (the directions)."""
    c = w / 2
    ops = ["-stroke", "black", "-strokewidth", str(S), "-fill", "white",
           "-draw", f"circle {c*S},{c*S} {(c+3)*S},{c*S}"]
    for dx, dy in directions:
        # A triangle 6 pixels wide whose tip lies 14 pixels out from the centre.
        tip = (c + dx * 14, c + dy * 14)
        base = (c + dx * 7, c + dy * 7)
        px, py = -dy, dx
        pts = (f"{tip[0]*S},{tip[1]*S} {(base[0]+px*4)*S},{(base[1]+py*4)*S} "
               f"{(base[0]-px*4)*S},{(base[1]-py*4)*S}")
        ops += ["-stroke", "white", "-strokewidth", str(S), "-fill", "black",
                "-draw", f"polygon {pts}"]
    return ops


def registered_mark(w, h):
    """The registration mark over a folder icon: a green disc with a white tick, bottom left."""
    return ["-fill", "#2e9e4a", "-stroke", "white", "-strokewidth", str(S),
            "-draw", f"circle {5*S},{(h-5)*S} {5*S},{(h-10)*S}",
            "-fill", "none", "-stroke", "white", "-strokewidth", str(1.6 * S),
            "-draw", f"polyline {2.5*S},{(h-5)*S} {4.5*S},{(h-3)*S} {8*S},{(h-7.5)*S}"]


def splitter_cursor(w, h):
    """The splitter's pointer: two upright bars with an arrow out to each side."""
    c = w / 2
    ops = ["-stroke", "white", "-strokewidth", str(S), "-fill", "black",
           "-draw", f"rectangle {(c-3)*S},{(c-9)*S} {(c-1)*S},{(c+9)*S}",
           "-draw", f"rectangle {(c+1)*S},{(c-9)*S} {(c+3)*S},{(c+9)*S}"]
    for dx in (-1, 1):
        tip = c + dx * 13
        base = c + dx * 5
        ops += ["-draw", f"polygon {tip*S},{c*S} {base*S},{(c-5)*S} {base*S},{(c+5)*S}"]
    return ops


def viewer_tools(w, h):
    """The contents viewer's tool-bar strip: 24 cells of 32 x 32, dark glyphs with a white rim
    (main bar 0-13, playback 14-17, sound 18-20, scene 21-23)."""
    def poly(cell, points):
        return "polygon " + " ".join(f"{(cell * 32 + x) * S},{y * S}" for x, y in points)

    def rect(cell, x0, y0, x1, y1):
        return f"rectangle {(cell * 32 + x0) * S},{y0 * S} {(cell * 32 + x1) * S},{y1 * S}"

    def text(cell, word, size=13):
        return ["-stroke", "none", "-fill", "#26323d", "-pointsize", str(size * S),
                "-annotate", f"+{(cell * 32 + 16) * S - len(word) * size * S * 3 // 10}+{22 * S}",
                word, "-stroke", "white"]

    speaker = [(7, 13), (12, 13), (18, 7), (18, 25), (12, 19), (7, 19)]
    shapes = {
        0: [poly(0, [(21, 6), (21, 26), (9, 16)])],
        1: [poly(1, [(11, 6), (11, 26), (23, 16)])],
        2: [rect(2, 5, 7, 27, 25), rect(2, 9, 11, 23, 21)],
        7: [rect(7, 5, 5, 27, 27)], 8: [rect(8, 10, 9, 22, 23)],
        9: [poly(9, [(8, 8), (24, 8), (24, 14), (16, 24), (8, 14)])],
        10: [poly(10, [(24, 8), (8, 8), (8, 14), (16, 24), (24, 14)])],
        11: [rect(11, 6, 10, 26, 22)],
        12: [poly(12, [(16, 6), (8, 14), (13, 14), (13, 26), (19, 26), (19, 14), (24, 14)])],
        13: [rect(13, 7, 6, 25, 26), rect(13, 11, 6, 21, 13)],
        14: [rect(14, 9, 7, 14, 25), rect(14, 18, 7, 23, 25)],
        15: [poly(15, [(10, 6), (10, 26), (25, 16)])],
        16: [poly(16, [(10, 6), (10, 26), (25, 16)])],
        17: [rect(17, 8, 8, 24, 24)],
        18: [poly(18, speaker)], 19: [poly(19, speaker)], 20: [poly(20, speaker)],
        21: [poly(21, speaker)],
        22: [rect(22, 4, 9, 28, 23)], 23: [rect(23, 4, 9, 28, 23)],
    }
    ops = ["-font", FONT, "-stroke", "white", "-strokewidth", str(S), "-fill", "#26323d"]
    for cell, draws in shapes.items():
        for d in draws:
            ops += ["-draw", d]
    for cell, word in ((3, "+"), (4, "-"), (5, "F"), (6, "1:1"), (18, "x"), (20, "-"),
                       (21, "+"), (23, "S")):
        ops += text(cell, word, 11 if len(word) > 1 else 15)
    return ops


def tool_strip(cells):
    """Tool bar buttons side by side, 32 x 32 each: a rounded square in a colour with a white
    sign."""
    ops = []
    for i, (fill, sign) in enumerate(cells):
        if fill is None:
            continue  # an empty cell: a button another control covers
        x = i * 32
        ops += ["-fill", fill, "-stroke", "none",
                "-draw", f"roundrectangle {(x+3)*S},{3*S} {(x+29)*S-1},{29*S-1} {6*S},{6*S}",
                "-fill", "white", "-font", FONT, "-pointsize", str(16 * S),
                "-draw", f"gravity northwest text {(x+16)*S - 6*S*len(sign)},{6*S} '{sign}'"]
    return ops


def trimming_orientations(w, h):
    """The trimming tool's orientation buttons, 32 x 32 each: a wide frame (landscape, cell 0)
    and an upright one (cell 1), dark with a white rim around a light inside."""
    ops = ["-stroke", "white", "-strokewidth", str(S)]
    for x0, y0, x1, y1 in ((4, 9, 28, 23), (41, 4, 55, 28)):
        ops += ["-fill", "#26323d", "-draw", f"rectangle {x0*S},{y0*S} {x1*S},{y1*S}",
                "-fill", "#dce6f5", "-stroke", "none",
                "-draw", f"rectangle {(x0+3)*S},{(y0+3)*S} {(x1-3)*S},{(y1-3)*S}",
                "-stroke", "white"]
    return ops


def arrow_mark(w, h):
    """The mark of a button that drops a menu: a small dark triangle at the lower right."""
    return ["-fill", "#202020", "-stroke", "white", "-strokewidth", str(S),
            "-draw", f"polygon {21*S},{24*S} {31*S},{24*S} {26*S},{30*S}"]


def browse_tools(w, h):
    """The folder-browsing panel's Back and Up buttons, 16 x 16 each: dark arrows (normal, at 0
    and 16) and the same arrows in blue (hot, at 32 and 48)."""
    ops = []
    for i, fill in enumerate(("#4a4a4a", "#4a4a4a", "#2f6fd0", "#2f6fd0")):
        x = i * 16
        ops += ["-fill", fill, "-stroke", "none"]
        if i % 2 == 0:  # Back: an arrow to the left
            ops += ["-draw", f"polygon {(x+2)*S},{8*S} {(x+8)*S},{2*S} {(x+8)*S},{5.5*S} "
                    f"{(x+14)*S},{5.5*S} {(x+14)*S},{10.5*S} {(x+8)*S},{10.5*S} {(x+8)*S},{14*S}"]
        else:  # Up: an arrow upward
            ops += ["-draw", f"polygon {(x+8)*S},{2*S} {(x+14)*S},{8*S} {(x+10.5)*S},{8*S} "
                    f"{(x+10.5)*S},{14*S} {(x+5.5)*S},{14*S} {(x+5.5)*S},{8*S} {(x+2)*S},{8*S}"]
    return ops


MAIN_TOOLS = [("#2f5fa8", "I"), ("#4a4a4a", "<"), ("#4a4a4a", ">"), ("#2e8b57", "O"),
              ("#6a3d9a", "P"), ("#d2691e", "T"), ("#1b8a8a", "D"), ("#2f5fa8", "@"),
              ("#4a4a4a", "P"), ("#2e8b57", "C"), ("#d2691e", "R"), ("#d2691e", "L"),
              ("#c03030", "X")]
SECOND_TOOLS = [("#2f5fa8", "T"), ("#2f5fa8", "D"), ("#2e8b57", "C"), ("#6a3d9a", "Y"),
                ("#6a3d9a", "M"), ("#2e8b57", "F")]
# The zoom bar: zoom out, the three cells the slider covers, zoom in.
ZOOM_TOOLS = [("#4a4a4a", "-"), (None, ""), (None, ""), (None, ""), ("#4a4a4a", "+")]


def curve_cursor(w, h, kind):
    """The tone-curve editor's pointers, centred on their hot spot: a cross with a hollow square
    over a control point ("point"), four arrows round a filled square while one is dragged
    ("drag"), a cross with a plus sign beside it where a click adds a point ("add")."""
    c = w / 2
    ops = ["-stroke", "white", "-strokewidth", str(S), "-fill", "black"]
    if kind == "drag":
        ops += ["-draw", f"rectangle {(c-3)*S},{(c-3)*S} {(c+3)*S},{(c+3)*S}"]
        for dx, dy in ((0, -1), (0, 1), (-1, 0), (1, 0)):
            tip = (c + dx * 14, c + dy * 14)
            base = (c + dx * 7, c + dy * 7)
            px, py = -dy, dx
            pts = (f"{tip[0]*S},{tip[1]*S} {(base[0]+px*4)*S},{(base[1]+py*4)*S} "
                   f"{(base[0]-px*4)*S},{(base[1]-py*4)*S}")
            ops += ["-draw", f"polygon {pts}"]
        return ops
    for x0, y0, x1, y1 in ((c - 1, c - 12, c + 1, c - 4), (c - 1, c + 4, c + 1, c + 12),
                           (c - 12, c - 1, c - 4, c + 1), (c + 4, c - 1, c + 12, c + 1)):
        ops += ["-draw", f"rectangle {x0*S},{y0*S} {x1*S},{y1*S}"]
    if kind == "point":
        ops += ["-fill", "none", "-draw", f"rectangle {(c-3)*S},{(c-3)*S} {(c+3)*S},{(c+3)*S}"]
    else:
        ops += ["-draw", f"rectangle {(c+5)*S},{(c+9)*S} {(c+14)*S},{(c+11)*S}",
                "-draw", f"rectangle {(c+9)*S},{(c+5)*S} {(c+11)*S},{(c+14)*S}"]
    return ops


def red_eye_tools(w, h):
    """The red-eye tool's mode buttons, 32 x 32 each: an eye with a red pupil (marking, cell 0)
    and an open hand of four fingers and a thumb (moving the picture, cell 1)."""
    ops = ["-stroke", "#26323d", "-strokewidth", str(1.5 * S), "-fill", "white",
           "-draw", f"ellipse {16*S},{16*S} {12*S},{7*S} 0,360",
           "-stroke", "none", "-fill", "#d02020", "-draw", f"circle {16*S},{16*S} {21*S},{16*S}",
           "-fill", "#26323d", "-draw", f"circle {16*S},{16*S} {18*S},{16*S}"]
    x = 32
    ops += ["-stroke", "white", "-strokewidth", str(S), "-fill", "#26323d"]
    for i in range(4):
        fx = x + 9 + i * 4.5
        ops += ["-draw", f"roundrectangle {fx*S},{(7 + abs(1.5 - i))*S} {(fx+3.5)*S},{20*S} "
                f"{1.5*S},{1.5*S}"]
    ops += ["-draw", f"polygon {(x+4)*S},{16*S} {(x+8)*S},{14*S} {(x+11)*S},{20*S} "
            f"{(x+9)*S},{21*S}",
            "-draw", f"roundrectangle {(x+9)*S},{15*S} {(x+26.5)*S},{27*S} {3*S},{3*S}"]
    return ops


def undo_redo(w, h):
    """The edit tools' undo (cell 0) and redo (cell 1) buttons: a curved arrow turning left or
    right."""
    ops = []
    for cell, turn in ((0, -1), (1, 1)):
        c = cell * 32 + 16
        tip = c + turn * 11
        ops += ["-fill", "none", "-stroke", "#26323d", "-strokewidth", str(3 * S),
                "-draw", f"path 'M {(c - turn * 8)*S},{24*S} "
                f"C {(c - turn * 8)*S},{10*S} {(c + turn * 4)*S},{10*S} {(c + turn * 6)*S},{13*S}'",
                "-stroke", "none", "-fill", "#26323d",
                "-draw", f"polygon {tip*S},{16*S} {(c + turn * 1)*S},{17*S} "
                f"{(c + turn * 8)*S},{7*S}"]
    return ops


def red_eye_cursor(w, h):
    """The red-eye tool's pointer while marking: a thin cross with a red ring round its hot spot
    in the centre."""
    c = w / 2
    ops = ["-stroke", "white", "-strokewidth", str(S), "-fill", "black"]
    for x0, y0, x1, y1 in ((c - 1, c - 14, c + 1, c - 3), (c - 1, c + 3, c + 1, c + 14),
                           (c - 14, c - 1, c - 3, c + 1), (c + 3, c - 1, c + 14, c + 1)):
        ops += ["-draw", f"rectangle {x0*S},{y0*S} {x1*S},{y1*S}"]
    ops += ["-fill", "none", "-stroke", "#d02020", "-strokewidth", str(1.5 * S),
            "-draw", f"circle {c*S},{c*S} {(c+7)*S},{c*S}"]
    return ops


D = 0.7071
PAN_CURSORS = [
    ("pan-up-left", [(-D, -D)]), ("pan-up", [(0, -1)]), ("pan-up-right", [(D, -D)]),
    ("pan-left", [(-1, 0)]), ("pan-right", [(1, 0)]), ("pan-down-left", [(-D, D)]),
    ("pan-down", [(0, 1)]), ("pan-down-right", [(D, D)]),
    ("pan-origin-horizontal", [(-1, 0), (1, 0)]), ("pan-origin-vertical", [(0, -1), (0, 1)]),
    ("pan-origin-both", [(-1, 0), (1, 0), (0, -1), (0, 1)]),
]


PICTURES = [
    ("app-16", 16, 16, 32, app_icon),
    ("app-32", 32, 32, 32, app_icon),
    ("app-48", 48, 48, 32, app_icon),
    ("out-of-ranking", 22, 22, 32, out_of_ranking),
    ("type-hr", 22, 22, 32, lambda w, h: badge("#2f5fa8", "HR")),
    ("type-vm", 22, 22, 32, lambda w, h: badge("#2e8b57", "VM")),
    ("type-raw", 22, 22, 32, lambda w, h: badge("#d2691e", "RAW", 7)),
    ("type-gps", 22, 22, 32, lambda w, h: badge("#1b8a8a", "GPS", 7)),
    ("type-movie", 22, 22, 32, movie),
    ("type-hdv", 22, 22, 32, lambda w, h: badge("#6a3d9a", "HDV", 7)),
    ("type-avchd", 22, 22, 32, lambda w, h: badge("#6a3d9a", "HD")),
    ("edited", 22, 22, 32, pencil),
    ("still-broken", 22, 23, 24, lambda w, h: frame(w, h, False) + broken(w, h)),
    ("still-unknown", 22, 18, 32, lambda w, h: frame(w, h, False) + unknown(w, h)),
    ("movie-broken", 22, 23, 24, lambda w, h: frame(w, h, True) + broken(w, h)),
    ("movie-unknown", 22, 18, 32, lambda w, h: frame(w, h, True) + unknown(w, h)),
    ("folder", 28, 24, 32, lambda w, h: folder(w, h)),
    ("folder-all-images", 24, 24, 32, all_images),
    ("folder-open", 28, 24, 32, lambda w, h: folder(w, h, open_=True)),
    ("folder-network", 28, 24, 32, lambda w, h: folder(w, h, net=True)),
    ("tree-collapse", 14, 15, 32, lambda w, h: triangle(w, h, True)),
    ("tree-expand", 14, 15, 32, lambda w, h: triangle(w, h, False)),
    ("tree-button-year", 26, 27, 32, lambda w, h: rounded(w, h, "#dce6f5", "#7890b0")),
    ("tree-button-month", 20, 25, 32, lambda w, h: rounded(w, h, "#eef3fa", "#90a8c8")),
    ("navigator-popup", 400, 96, 32, navigator_popup),
    ("navigator-separator", 35, 30, 24, separator),
    ("navigator-previous", 24, 96, 32, lambda w, h: arrows(w, h, True)),
    ("navigator-next", 24, 96, 32, lambda w, h: arrows(w, h, False)),
    ("day-top-white", 11, 30, 32, lambda w, h: tab(w, h, "#ffffff", True)),
    ("day-top-red", 11, 30, 32, lambda w, h: tab(w, h, "#ff2969", True)),
    ("day-top-blue", 11, 30, 32, lambda w, h: tab(w, h, "#3a6fd8", True)),
    ("day-bottom-white", 9, 24, 32, lambda w, h: tab(w, h, "#ffffff", False)),
    ("day-bottom-red", 9, 24, 32, lambda w, h: tab(w, h, "#ff2969", False)),
    ("day-bottom-blue", 9, 24, 32, lambda w, h: tab(w, h, "#3a6fd8", False)),
    ("film-end-upper", 41, 14, 32, lambda w, h: film(w, h, "upper")),
    ("film-end-middle", 41, 32, 32, lambda w, h: film(w, h, "middle")),
    ("film-end-lower", 41, 14, 32, lambda w, h: film(w, h, "lower")),
    ("filmroll-seekbar", 9, 15, 32, seekbar),
    ("filmroll-zoom", 16, 16, 32, magnifier),
    ("viewer-seek-played", 4, 14, 24, lambda w, h: seek_track(w, h, "#3a6fd8")),
    ("viewer-seek-rest", 4, 14, 24, lambda w, h: seek_track(w, h, "#9a9a9a")),
    ("viewer-seek-thumb", 33, 14, 24, seek_thumb),
    ("slide-show-tools", 288, 24, 32, slide_show_tools),
    ("slide-show-seek-played", 4, 10, 24, lambda w, h: seek_track(w, h, "#3a6fd8")),
    ("slide-show-seek-rest", 4, 10, 24, lambda w, h: seek_track(w, h, "#9a9a9a")),
    ("slide-show-seek-thumb", 27, 10, 24, seek_thumb),
    ("star", 20, 60, 32, stars),
    ("search-clear", 16, 64, 32, search_clear),
    ("search-menu", 16, 16, 32, search_menu),
    ("import-close", 12, 48, 32, import_close),
    ("strip-movies", 22, 176, 32, lambda w, h: strip_toggle(w, h, movie_glyph)),
    ("strip-photos", 22, 176, 32, lambda w, h: strip_toggle(w, h, photo_glyph)),
    ("strip-scenes", 22, 176, 32, lambda w, h: strip_toggle(w, h, scenes_glyph)),
    ("strip-whole", 22, 176, 32, lambda w, h: strip_toggle(w, h, whole_glyph)),
    ("banner-library", 360, 56, 32, lambda w, h: banner(w, h, False)),
    ("banner-analysis", 360, 56, 32, lambda w, h: banner(w, h, True)),
    ("splitter", 32, 32, 32, splitter_cursor),
    ("viewer-tools", 768, 32, 32, viewer_tools),
    ("toolbar-main", 32 * len(MAIN_TOOLS), 32, 32, lambda w, h: tool_strip(MAIN_TOOLS)),
    ("toolbar-second", 32 * len(SECOND_TOOLS), 32, 32, lambda w, h: tool_strip(SECOND_TOOLS)),
    ("toolbar-zoom", 32 * len(ZOOM_TOOLS), 32, 32, lambda w, h: tool_strip(ZOOM_TOOLS)),
    ("toolbar-arrow", 32, 32, 32, arrow_mark),
    ("toolbar-news", 32, 32, 32, lambda w, h: tool_strip([("#c03030", "N")])),
    ("trimming-orientations", 64, 32, 32, trimming_orientations),
    ("curve-point", 32, 32, 32, lambda w, h: curve_cursor(w, h, "point")),
    ("curve-drag", 32, 32, 32, lambda w, h: curve_cursor(w, h, "drag")),
    ("curve-add", 32, 32, 32, lambda w, h: curve_cursor(w, h, "add")),
    ("red-eye-tools", 64, 32, 32, red_eye_tools),
    ("edit-undo-redo", 64, 32, 32, undo_redo),
    ("red-eye-cursor", 32, 32, 32, red_eye_cursor),
    ("registered-mark", 16, 16, 32, registered_mark),
    ("browse-tools", 64, 16, 32, browse_tools),
    ("panel-collapsed", 12, 12, 32, lambda w, h: panel_glyph(w, h, False)),
    ("panel-expanded", 12, 12, 32, lambda w, h: panel_glyph(w, h, True)),
    ("details-collapsed", 16, 16, 32, lambda w, h: details_arrow(w, h, False)),
    ("details-expanded", 16, 16, 32, lambda w, h: details_arrow(w, h, True)),
] + [(name, 32, 32, 32, lambda w, h, d=d: pan_cursor(w, h, d)) for name, d in PAN_CURSORS]


def main():
    # Names on the command line draw only those pictures.
    wanted = set(sys.argv[1:])
    for name, w, h, depth, draw in PICTURES:
        if wanted and name not in wanted:
            continue
        out = os.path.join(HERE, name + ".png")
        command = ["convert", "-size", f"{w * S}x{h * S}", "xc:none"] + draw(w, h)
        command += ["-filter", "Box", "-resize", f"{w}x{h}!"]
        if depth == 24:
            command += ["-background", "white", "-flatten", "-alpha", "off", "PNG24:" + out]
        else:
            command += ["PNG32:" + out]
        subprocess.run(command, check=True)


if __name__ == "__main__":
    main()
