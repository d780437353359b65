#!/usr/bin/env python3
"""The pictures of the end-to-end road and of `make demo`, made by outside tools.

    make_pictures.py <pictures folder> [--archive COUNT]

IMG_1.jpg ... IMG_12.jpg: 640 x 480 in one solid colour each (far from grey), a PPM encoded
by cjpeg, taken (exiftool -DateTimeOriginal) on 1 ... 12 May 2024 at noon. MOV_1.mp4: two
seconds of ffmpeg's test picture at 320 x 240, mpeg4, created on 20 May 2024, with the
camera's brand and profile box. With --archive, Archive/ holds that many hard links of the
JPEGs, named zz-NNNNN-IMG_k.jpg. A folder that already holds the pictures is left as it is
(the archive is completed). Any missing tool is an error: the road checks against these
tools, it never does without them.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys

# The colour of IMG_k is COLOURS[k - 1]: saturated, pairwise at least 60 apart in one channel,
# and none within 40 of a grey, so a picture's pixels are never taken for the window's.
COLOURS = [
    (220, 30, 30),
    (30, 180, 40),
    (40, 60, 220),
    (230, 210, 20),
    (200, 40, 200),
    (20, 200, 210),
    (250, 130, 10),
    (120, 20, 160),
    (140, 230, 40),
    (240, 100, 150),
    (10, 110, 90),
    (150, 80, 20),
]
MOVIE = "MOV_1.mp4"
TOOLS = ("cjpeg", "exiftool", "ffmpeg")


def jpeg_name(k):
    return "IMG_%d.jpg" % k


def require_tools(tools=TOOLS):
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        sys.exit("make_pictures: missing tools: %s (scripts/install-deps installs them)"
                 % " ".join(missing))


def run(argv):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def write_jpegs(items, width=640, height=480):
    """Solid pictures: (path, colour, day) each, taken on `day` May 2024 at noon and upright
    (Orientation 1, as a camera tags them). One exiftool process tags them all."""
    args = []
    for path, colour, day in items:
        header = b"P6\n%d %d\n255\n" % (width, height)
        ppm = header + bytes(colour) * (width * height)
        with open(path + ".part", "wb") as out:
            subprocess.run(["cjpeg", "-quality", "95"], input=ppm, stdout=out, check=True)
        args += ["-q", "-overwrite_original", "-DateTimeOriginal=2024:05:%02d 12:00:00" % day,
                 "-Orientation#=1",
                 path + ".part", "-execute"]
    if args:
        subprocess.run(["exiftool", "-@", "-"], input="\n".join(args).encode(), check=True,
                       stdout=subprocess.DEVNULL)
    for path, _, _ in items:
        os.replace(path + ".part", path)


def box(kind, payload):
    return struct.pack(">I", len(payload) + 8) + kind + payload


def record(kind, values):
    return box(kind, struct.pack(">I", 0) + b"".join(struct.pack(">I", v) for v in values))


def profile_box(width, height):
    """The maker's profile box (a "uuid" box "PROF") that the camera writes at the end of its
    movies: file, audio and video profiles, the video one naming the mpeg4 coding."""
    body = b"PROF" + bytes([0x21, 0xD2, 0x4F, 0xCE, 0xBB, 0x88, 0x69, 0x5C, 0xFA, 0xC9,
                            0xC7, 0x40])
    body += struct.pack(">II", 0, 3)
    body += record(b"FPRF", [1, 0])
    body += record(b"APRF", [2, 0, 0, 0, 0, 0, 0, 0])
    body += record(b"VPRF", [1, int.from_bytes(b"mp4v", "big"), 0, 0x0100, 0x0400000, 30000,
                             1001, width, height, 0])
    return box(b"uuid", body)


def write_movie(path):
    """Two seconds of the test picture, as the library's cameras record them: the brand VIVU
    and the profile box, without which an MP4 is no camera movie and is not registered."""
    tmp = path + ".part.mp4"
    run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi",
         "-i", "testsrc=size=320x240:rate=25", "-t", "2", "-c:v", "mpeg4", "-brand", "VIVU",
         "-metadata", "creation_time=2024-05-20T12:00:00Z", tmp])
    with open(tmp, "ab") as out:
        out.write(profile_box(320, 240))
    os.replace(tmp, path)


def make(folder, archive=0):
    require_tools()
    os.makedirs(folder, exist_ok=True)
    items = [(os.path.join(folder, jpeg_name(k)), colour, k)
             for k, colour in enumerate(COLOURS, start=1)]
    write_jpegs([item for item in items if not os.path.exists(item[0])])
    movie = os.path.join(folder, MOVIE)
    if not os.path.exists(movie):
        write_movie(movie)
    if archive > 0:
        target = os.path.join(folder, "Archive")
        os.makedirs(target, exist_ok=True)
        for n in range(archive):
            k = n % len(COLOURS) + 1
            link = os.path.join(target, "zz-%05d-%s" % (n, jpeg_name(k)))
            if not os.path.exists(link):
                os.link(os.path.join(folder, jpeg_name(k)), link)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--archive", type=int, default=0)
    args = parser.parse_args()
    make(args.folder, args.archive)
    return 0


if __name__ == "__main__":
    sys.exit(main())
