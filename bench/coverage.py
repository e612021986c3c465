#!/usr/bin/env python3
"""Compare how much of two pictures of the same scene is drawn.

    coverage.py A.tga B.tga

Prints the number of pixels of A that are not black, divided by that of B
(uncompressed 24-bit Targa files of the same size, black background).  Two
renderers that draw the same spheres from the same camera give a ratio close
to 1 whatever their shading; a renderer that drew only some of the atoms gives
much less.
"""
import struct
import sys


def drawn(path):
    data = open(path, "rb").read()
    id_len, cmap, kind = data[0], data[1], data[2]
    w, h, depth = struct.unpack("<HHB", data[12:17])
    if cmap or kind != 2 or depth != 24:
        sys.exit("%s: not an uncompressed 24-bit Targa file" % path)
    px = data[18 + id_len:18 + id_len + 3 * w * h]
    # A pixel is black when its three bytes are; OR them as big integers.
    ored = (int.from_bytes(px[0::3], "little") | int.from_bytes(px[1::3], "little")
            | int.from_bytes(px[2::3], "little"))
    return w * h - ored.to_bytes(w * h, "little").count(0), (w, h)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[2].strip())
    (a, size_a), (b, size_b) = drawn(sys.argv[1]), drawn(sys.argv[2])
    if size_a != size_b:
        sys.exit("the pictures differ in size: %s and %s" % (size_a, size_b))
    print("%.3f" % (a / b) if b else "-")


if __name__ == "__main__":
    main()
