#!/usr/bin/env python3
"""Writes a macOS .icns file from square PNGs: each PNG goes, unchanged, into
every PNG element of its pixel size, the Retina (@2x) elements included.

Format: the "Apple Icon Image format" article of the English Wikipedia: the
magic 'icns' and the file's length, then elements of a 4-byte type, a length
that counts those 8 bytes, and the image data; lengths are big-endian.

Usage: write-icns.py <file.icns> <png>...
"""
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# The PNG element types for each pixel size: the 1x element of that many
# points, then the @2x element of half as many.
ELEMENTS = {
    16: [b"icp4"],
    32: [b"icp5", b"ic11"],
    64: [b"ic12"],
    128: [b"ic07"],
    256: [b"ic08", b"ic13"],
    512: [b"ic09", b"ic14"],
    1024: [b"ic10"],
}


class IconError(Exception):
    pass


def png_width(path, data):
    """The width of a square PNG, from its IHDR chunk."""
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        raise IconError(f"{path} is not a PNG file")
    width, height = struct.unpack(">2I", data[16:24])
    if width != height:
        raise IconError(f"{path} is {width}x{height} px, not square")
    return width


def icns(pngs):
    """The .icns file holding each size of ELEMENTS from pngs, {path: data}."""
    by_width = {png_width(path, data): data for path, data in pngs.items()}
    missing = sorted(set(ELEMENTS) - set(by_width))
    if missing:
        raise IconError(f"no PNG of {', '.join(map(str, missing))} px")
    body = b"".join(
        kind + struct.pack(">I", 8 + len(by_width[width])) + by_width[width]
        for width, kinds in ELEMENTS.items()
        for kind in kinds
    )
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: write-icns.py <file.icns> <png>...")
    try:
        pngs = {path: open(path, "rb").read() for path in sys.argv[2:]}
        data = icns(pngs)
        with open(sys.argv[1], "wb") as output:
            output.write(data)
    except (IconError, OSError) as error:
        sys.exit(f"write-icns: {error}")


if __name__ == "__main__":
    main()
