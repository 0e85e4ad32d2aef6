#!/usr/bin/env python3
"""Reads back the ad-hoc signature of a macOS bundle from its bytes alone, as
a Mac checks it: every slice of the main executable carries an embedded
signature at the end of __LINKEDIT, ad hoc and not the linker's, whose
CodeDirectory hashes each page of the code and binds the Info.plist, the
requirements and Contents/_CodeSignature/CodeResources, which seals every other
file under Contents: in files2 by its SHA-256 alone, as codesign does for a
SHA-256 signature, and those under Resources also by SHA-1 in files. Prints
what is wrong and exits 1, or exits 0.

Usage: macos_bundle_signature.py Velandrix.app
"""
import hashlib
import pathlib
import plistlib
import struct
import sys

ADHOC, LINKER_SIGNED = 0x2, 0x20000


class Fault(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Fault(message)


def slices(executable):
    """(architecture name, bytes) of each slice of a universal file."""
    names = {0x0100000C: "arm64", 0x01000007: "x86_64"}
    magic, count = struct.unpack(">II", executable[:8])
    expect(magic == 0xCAFEBABE, "the executable is not a universal file")
    for entry in range(count):
        cputype, _, offset, size, _ = struct.unpack(">iiIII", executable[8 + 20 * entry : 28 + 20 * entry])
        yield names.get(cputype, hex(cputype)), executable[offset : offset + size]


def load_commands(macho):
    ncmds = struct.unpack("<I", macho[16:20])[0]
    at = 32
    for _ in range(ncmds):
        command, size = struct.unpack("<II", macho[at : at + 8])
        yield command, macho[at : at + size]
        at += size


def segment_extent(macho, name):
    """fileoff and filesize of the named 64-bit segment."""
    for command, body in load_commands(macho):
        if command == 0x19 and body[8:24].rstrip(b"\0") == name:
            return struct.unpack("<QQ", body[40:56])
    raise Fault(f"no {name.decode()} segment")


def blobs(signature):
    """{slot: blob} of an embedded signature (a SuperBlob)."""
    magic, length, count = struct.unpack(">III", signature[:12])
    expect(magic == 0xFADE0CC0, f"the signature's magic is {magic:#x}, not an embedded signature's")
    expect(length <= len(signature), "the signature runs past its load command's size")
    found = {}
    for entry in range(count):
        slot, offset = struct.unpack(">II", signature[12 + 8 * entry : 20 + 8 * entry])
        blob_length = struct.unpack(">I", signature[offset + 4 : offset + 8])[0]
        found[slot] = signature[offset : offset + blob_length]
    return found


def check_code_directory(directory, code, identifier, expected_special, text_extent):
    (magic, _, version, flags, hash_offset, ident_offset, special_count, code_count, code_limit,
     hash_size, hash_type, _, page_shift) = struct.unpack(">9I4B", directory[:40])
    expect(magic == 0xFADE0C02, "slot 0 holds no CodeDirectory")
    expect(flags & LINKER_SIGNED == 0, f"the signature is the linker's (flags {flags:#x})")
    expect(flags == ADHOC, f"the signature is not ad hoc alone (flags {flags:#x})")
    expect((hash_type, hash_size) == (2, 32), "the CodeDirectory does not hash with SHA-256")
    ident = directory[ident_offset : directory.index(b"\0", ident_offset)].decode()
    expect(ident == identifier, f"the signature's identifier is {ident!r}, not {identifier!r}")
    expect(code_limit == len(code), f"the code limit {code_limit} is not where the signature starts ({len(code)})")
    page = 1 << page_shift
    expect(code_count == -(-len(code) // page), f"{code_count} page hashes for {len(code)} bytes of code")
    for index in range(code_count):
        stored = directory[hash_offset + 32 * index : hash_offset + 32 * (index + 1)]
        expect(stored == hashlib.sha256(code[index * page : (index + 1) * page]).digest(), f"page {index} of the code does not match its hash")
    expect(special_count >= len(expected_special), f"only {special_count} special slots")
    for slot, (what, data) in expected_special.items():
        stored = directory[hash_offset - 32 * slot : hash_offset - 32 * (slot - 1)]
        expect(stored == hashlib.sha256(data).digest(), f"special slot -{slot} does not match the {what}")
    expect(version >= 0x20400, f"CodeDirectory version {version:#x} has no executable segment")
    exec_base, exec_limit, exec_flags = struct.unpack(">QQQ", directory[64:88])
    expect((exec_base, exec_limit) == text_extent, "the executable segment is not __TEXT")
    expect(exec_flags & 1, "the executable segment is not marked as the main binary's")


def check_slice(name, macho, identifier, info_plist, seal):
    commands = [body for command, body in load_commands(macho) if command == 0x1D]
    expect(commands, f"the {name} slice is unsigned")
    data_offset, data_size = struct.unpack("<II", commands[0][8:16])
    linkedit_offset, linkedit_size = segment_extent(macho, b"__LINKEDIT")
    expect(linkedit_offset <= data_offset and data_offset + data_size == linkedit_offset + linkedit_size == len(macho),
           f"the {name} signature does not end __LINKEDIT and the slice")
    found = blobs(macho[data_offset : data_offset + data_size])
    expect(found.get(2) == struct.pack(">III", 0xFADE0C01, 12, 0), f"the {name} slice's requirements are not an empty set")
    expect(found.get(0x10000, b"")[:4] == b"\xfa\xde\x0b\x01", f"the {name} slice has no CMS signature blob")
    expect(0 in found, f"the {name} signature holds no CodeDirectory")
    special = {1: ("Info.plist", info_plist), 2: ("requirements", found[2]), 3: ("CodeResources", seal)}
    try:
        check_code_directory(found[0], macho[:data_offset], identifier, special, segment_extent(macho, b"__TEXT"))
    except Fault as fault:
        raise Fault(f"{name}: {fault}")


def check_seal(contents, executable_name, seal):
    resources = plistlib.loads(seal)
    for key in ("files", "files2", "rules", "rules2"):
        expect(key in resources, f"CodeResources has no {key}")
    skipped = {f"MacOS/{executable_name}", "Info.plist", "_CodeSignature/CodeResources"}
    present = {p.relative_to(contents).as_posix() for p in contents.rglob("*") if not p.is_dir()} - skipped
    sealed = set(resources["files2"])
    expect(not present - sealed, f"files not sealed: {sorted(present - sealed)}")
    expect(not sealed - present, f"sealed files missing: {sorted(sealed - present)}")
    for path in sorted(present):
        data = (contents / path).read_bytes()
        entry = resources["files2"][path]
        expect(entry.get("hash2") == hashlib.sha256(data).digest(), f"{path} does not match its SHA-256 in files2")
        # codesign writes into files2 a hash of each type the CodeDirectories use.
        expect(set(entry) <= {"hash2", "optional"}, f"{path} in files2 holds more than a SHA-256 hash: {sorted(entry)}")
        if path.startswith("Resources/"):
            legacy = resources["files"].get(path)
            expect(legacy == hashlib.sha1(data).digest(), f"{path} is not sealed in files (for older systems)")


def main():
    contents = pathlib.Path(sys.argv[1]) / "Contents"
    info_plist = (contents / "Info.plist").read_bytes()
    info = plistlib.loads(info_plist)
    seal_path = contents / "_CodeSignature" / "CodeResources"
    try:
        expect(seal_path.is_file(), "there is no Contents/_CodeSignature/CodeResources")
        seal = seal_path.read_bytes()
        check_seal(contents, info["CFBundleExecutable"], seal)
        executable = (contents / "MacOS" / info["CFBundleExecutable"]).read_bytes()
        names = []
        for name, macho in slices(executable):
            check_slice(name, macho, info["CFBundleIdentifier"], info_plist, seal)
            names.append(name)
        expect(sorted(names) == ["arm64", "x86_64"], f"the slices are {names}, not arm64 and x86_64")
    except Fault as fault:
        sys.exit(f"macos_bundle_signature: {fault}")


if __name__ == "__main__":
    main()
