// The hostile GIFs of the GIF reader's tests and benchmark: a Python program, saved as a file and
// run as `python3 gif.py KIND PATH`, that writes one by hand, each frame of LZW data in 8-bit
// codes (a clear code before every 125 pixels keeps the code table small):
//   nodata:     32 bytes, a 16384 x 16384 screen and frame, no pixel data
//   twoframes:  48 bytes, two such frames with a clear and an end code each
//   zeroscreen: a screen 0 pixels wide around a 10 x 10 frame of data
//   overscreen: a 20 x 10 screen, a 30 x 20 frame at (0, 0) and a 40 x 40 one at (5, 2)
#pragma once

inline constexpr const char* kHostileGifScript = R"PY(
import struct, sys
# GIF files written by hand: a screen, a two-entry-or-more colour map, frames of LZW data that
# uses 8-bit codes throughout (a clear code before every 125 pixels keeps the table small).
def lzw(pixels):
    codes = []
    for i in range(0, len(pixels), 125):
        codes.append(128)
        codes.extend(pixels[i:i + 125])
    codes.append(129)
    data = bytes(codes)
    out = b'\x07'
    for i in range(0, len(data), 255):
        out += bytes([len(data[i:i + 255])]) + data[i:i + 255]
    return out + b'\x00'
def screen(w, h):
    colours = b''.join(bytes((i * 2, 255 - i * 2, (i * 37) % 256)) for i in range(128))
    return b'GIF89a' + struct.pack('<HHBBB', w, h, 0x80 | 0x06, 0, 0) + colours
def frame(left, top, w, h, data):
    return b',' + struct.pack('<HHHHB', left, top, w, h, 0) + data
kind, path = sys.argv[1], sys.argv[2]
if kind == 'nodata':
    # 32 bytes: a 16384 x 16384 screen and frame, a two-colour map, no pixel data.
    gif = (b'GIF89a' + struct.pack('<HHBBB', 16384, 16384, 0x80, 0, 0) + bytes(6) +
           frame(0, 0, 16384, 16384, b'\x02\x00') + b';')
elif kind == 'twoframes':
    # Two such frames, each with a clear and an end code of data.
    gif = (b'GIF89a' + struct.pack('<HHBBB', 16384, 16384, 0x80, 0, 0) + bytes(6) +
           frame(0, 0, 16384, 16384, b'\x02\x01\x44\x00') +
           frame(0, 0, 16384, 16384, b'\x02\x01\x44\x00') + b';')
elif kind == 'zeroscreen':
    gif = screen(0, 10) + frame(0, 0, 10, 10, lzw([(x * 7) % 128 for x in range(100)])) + b';'
elif kind == 'overscreen':
    # A 20 x 10 screen; two frames reaching far past it.
    gif = (screen(20, 10) + frame(0, 0, 30, 20, lzw([(x + y) % 128 for y in range(20) for x in range(30)])) +
           frame(5, 2, 40, 40, lzw([(3 * x) % 128 for y in range(40) for x in range(40)])) + b';')
open(path, 'wb').write(gif)
)PY";
