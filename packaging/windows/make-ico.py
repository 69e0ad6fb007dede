#!/usr/bin/env python3
"""Packs PNG pictures into one Windows icon file, each stored as it is (the
form Windows has read since Vista), largest last as Windows expects none in
particular.

    make-ico.py OUT.ico IN.png...
"""
import struct
import sys


def size_of(png):
    if png[:8] != b"\x89PNG\r\n\x1a\n" or png[12:16] != b"IHDR":
        raise SystemExit("make-ico: not a PNG picture")
    return struct.unpack(">II", png[16:24])


def main(out, pictures):
    images = [open(p, "rb").read() for p in pictures]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, data = b"", b""
    for png in images:
        w, h = size_of(png)
        if w > 256 or h > 256:
            raise SystemExit("make-ico: larger than 256 pixels")
        # 0 stands for 256; 32 bits a pixel.
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    with open(out, "wb") as f:
        f.write(header + entries + data)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2:])
