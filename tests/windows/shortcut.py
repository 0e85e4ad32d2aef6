#!/usr/bin/env python3
"""Reads a Windows shortcut (.lnk) and prints its target, its icon and the folder it
starts in, one per line: "target <path>", "icon <location>,<index>" and "directory <path>". Format: [MS-SHLLINK], Shell Link
(.LNK) Binary File Format, https://learn.microsoft.com/openspecs/windows_protocols/ms-shllink/
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, IS_UNICODE = 0x1, 0x2, 0x80
# The optional strings in the order they follow the link information.
STRINGS = [(0x4, "name"), (0x8, "relative path"), (0x10, "working directory"), (0x20, "arguments"), (0x40, "icon")]


def c_string(data, at, unicode):
    if unicode:
        end = at
        while data[end : end + 2] != b"\0\0":
            end += 2
        return data[at:end].decode("utf-16-le")
    return data[at : data.index(b"\0", at)].decode("latin-1")


def read(data):
    header_size, flags = struct.unpack_from("<I", data, 0)[0], struct.unpack_from("<I", data, 0x14)[0]
    if header_size != 0x4C:
        raise ValueError("not a shell link")
    icon_index = struct.unpack_from("<i", data, 0x38)[0]
    at = header_size
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if flags & HAS_LINK_INFO:
        size, info_header_size, _, _, local_base_path = struct.unpack_from("<5I", data, at)
        if info_header_size >= 0x24:
            target = c_string(data, at + struct.unpack_from("<I", data, at + 0x1C)[0], True)
        elif local_base_path:
            target = c_string(data, at + local_base_path, False)
        at += size
    strings = {}
    for flag, name in STRINGS:
        if flags & flag:
            count = struct.unpack_from("<H", data, at)[0]
            width = 2 if flags & IS_UNICODE else 1
            text = data[at + 2 : at + 2 + count * width].decode("utf-16-le" if width == 2 else "latin-1")
            # Wine counts the closing NUL among the characters.
            strings[name] = text.rstrip("\0")
            at += 2 + count * width
    return target, strings.get("icon"), icon_index, strings.get("working directory")


def main():
    target, icon, icon_index, directory = read(open(sys.argv[1], "rb").read())
    print(f"target {target}")
    print(f"icon {icon},{icon_index}")
    print(f"directory {directory}")


main()
