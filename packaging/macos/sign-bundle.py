#!/usr/bin/env python3
"""Signs a macOS application bundle ad hoc, as `codesign --force --deep -s -`
does, on any system: Contents/_CodeSignature/CodeResources seals the bundle's
files, and every slice of the main executable gets an embedded signature whose
CodeDirectory binds that seal, the Info.plist and its own pages.

Formats: Apple's technical note TN2206 and the code-signing sources of Apple's
open-source Security framework (CodeDirectory, resource rules).

Usage: sign-bundle.py Velandrix.app
"""
import hashlib
import pathlib
import plistlib
import re
import struct
import sys

PAGE_SHIFT = 12
PAGE = 1 << PAGE_SHIFT

FAT_MAGIC = 0xCAFEBABE
MH_MAGIC_64 = 0xFEEDFACF
MH_EXECUTE = 2
CPU_TYPE_ARM64 = 0x0100000C
LC_SEGMENT_64 = 0x19
LC_CODE_SIGNATURE = 0x1D

CSMAGIC_EMBEDDED_SIGNATURE = 0xFADE0CC0
CSMAGIC_CODEDIRECTORY = 0xFADE0C02
CSMAGIC_REQUIREMENTS = 0xFADE0C01
CSMAGIC_BLOBWRAPPER = 0xFADE0B01
CSSLOT_CODEDIRECTORY = 0
CSSLOT_REQUIREMENTS = 2
CSSLOT_SIGNATURESLOT = 0x10000
CS_ADHOC = 0x2
CS_HASHTYPE_SHA256 = 2
CS_EXECSEG_MAIN_BINARY = 0x1
# The CodeDirectory version that carries the executable segment's fields.
CODEDIRECTORY_VERSION = 0x20400
CODEDIRECTORY_HEADER = ">9I4BI2IIQ3Q"
# Slots -1, -2, -3: Info.plist, requirements, resource seal.
SPECIAL_SLOTS = 3

# An empty requirement set: ad-hoc code has no designated requirement of its own.
REQUIREMENTS = struct.pack(">3I", CSMAGIC_REQUIREMENTS, 12, 0)
# codesign puts an empty CMS signature beside an ad-hoc CodeDirectory.
EMPTY_SIGNATURE = struct.pack(">2I", CSMAGIC_BLOBWRAPPER, 8)

# codesign's default resource rules: `rules` for systems before OS X 10.9,
# `rules2` for later ones.
RULES = {
    "^Resources/": True,
    "^Resources/.*\\.lproj/": {"optional": True, "weight": 1000.0},
    "^Resources/.*\\.lproj/locversion.plist$": {"omit": True, "weight": 1100.0},
    "^Resources/Base\\.lproj/": {"weight": 1010.0},
    "^version.plist$": True,
}
RULES2 = {
    ".*\\.dSYM($|/)": {"weight": 11.0},
    "^(.*/)?\\.DS_Store$": {"omit": True, "weight": 2000.0},
    "^(Frameworks|SharedFrameworks|PlugIns|Plug-ins|XPCServices|Helpers|MacOS|Library/(Automator|Spotlight|LoginItems))/": {
        "nested": True,
        "weight": 10.0,
    },
    "^.*": True,
    "^Info\\.plist$": {"omit": True, "weight": 20.0},
    "^PkgInfo$": {"omit": True, "weight": 20.0},
    "^Resources/": {"weight": 20.0},
    "^Resources/.*\\.lproj/": {"optional": True, "weight": 1000.0},
    "^Resources/.*\\.lproj/locversion.plist$": {"omit": True, "weight": 1100.0},
    "^Resources/Base\\.lproj/": {"weight": 1010.0},
    "^[^/]+$": {"nested": True, "weight": 10.0},
    "^embedded\\.provisionprofile$": {"weight": 20.0},
    "^version\\.plist$": {"weight": 20.0},
}


class SigningError(Exception):
    pass


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def matching_rule(rules, path):
    """The heaviest rule whose pattern matches path, as a dict, or None."""
    best, best_weight = None, -1.0
    for pattern, rule in rules.items():
        rule = rule if isinstance(rule, dict) else {}
        weight = rule.get("weight", 1.0)
        if re.match(pattern, path) and weight > best_weight:
            best, best_weight = rule, weight
    return best


def resource_seal(contents, executable):
    """The CodeResources plist sealing every file under Contents but the main
    executable, the Info.plist and the seal itself."""
    files, files2 = {}, {}
    for path in sorted(contents.rglob("*")):
        relative = path.relative_to(contents).as_posix()
        if path.is_symlink():
            raise SigningError(f"{relative} is a symbolic link, which this signer does not seal")
        if path.is_dir() or relative in (f"MacOS/{executable}", "_CodeSignature/CodeResources"):
            continue
        rule2 = matching_rule(RULES2, relative)
        if rule2 is None or rule2.get("omit"):
            continue
        if rule2.get("nested"):
            raise SigningError(f"{relative} would be nested code, which this signer does not sign")
        data = path.read_bytes()
        sha1, sha256 = hashlib.sha1(data).digest(), hashlib.sha256(data).digest()
        # files2 holds a hash of each of the CodeDirectory's types: SHA-256 alone.
        files2[relative] = {"hash2": sha256}
        if rule2.get("optional"):
            files2[relative]["optional"] = True
        rule = matching_rule(RULES, relative)
        if rule is not None and not rule.get("omit"):
            files[relative] = {"hash": sha1, "optional": True} if rule.get("optional") else sha1
    return plistlib.dumps({"files": files, "files2": files2, "rules": RULES, "rules2": RULES2})


class Slice:
    """A thin 64-bit Mach-O file and the load commands the signature touches."""

    def __init__(self, data):
        self.data = bytearray(data)
        magic, self.cputype, _, self.filetype, self.ncmds, self.sizeofcmds = struct.unpack_from("<6I", data)
        if magic != MH_MAGIC_64:
            raise SigningError("the executable is not a 64-bit Mach-O file")
        self.segments, self.signature_command, self.first_section = {}, None, len(data)
        offset = 32
        for _ in range(self.ncmds):
            command, size = struct.unpack_from("<2I", data, offset)
            if command == LC_SEGMENT_64:
                self.read_segment(offset)
            elif command == LC_CODE_SIGNATURE:
                self.signature_command = offset
            offset += size

    def read_segment(self, offset):
        name = self.data[offset + 8 : offset + 24].rstrip(b"\0").decode()
        self.segments[name] = offset
        section_count = struct.unpack_from("<I", self.data, offset + 64)[0]
        for index in range(section_count):
            section_offset = struct.unpack_from("<I", self.data, offset + 72 + index * 80 + 48)[0]
            if section_offset:
                self.first_section = min(self.first_section, section_offset)

    def segment(self, name):
        """fileoff and filesize of a segment."""
        return struct.unpack_from("<2Q", self.data, self.segments[name] + 40)

    def code_end(self):
        """Where the code to be hashed ends: at the old signature, if any."""
        if self.signature_command is None:
            return len(self.data)
        return struct.unpack_from("<I", self.data, self.signature_command + 8)[0]

    def add_signature_command(self):
        offset = 32 + self.sizeofcmds
        if offset + 16 > self.first_section:
            raise SigningError("no room after the load commands for the signature's; link with -headerpad")
        struct.pack_into("<4I", self.data, offset, LC_CODE_SIGNATURE, 16, 0, 0)
        self.ncmds += 1
        self.sizeofcmds += 16
        struct.pack_into("<2I", self.data, 16, self.ncmds, self.sizeofcmds)
        self.signature_command = offset

    def place_signature(self, size):
        """Makes room for a signature of size bytes at the end of __LINKEDIT,
        in place of the old one; returns its offset, where the code ends."""
        linkedit_offset, linkedit_size = self.segment("__LINKEDIT")
        if linkedit_offset + linkedit_size != len(self.data):
            raise SigningError("__LINKEDIT does not end the executable, so the signature cannot end it")
        end = self.code_end()
        if self.signature_command is None:
            self.add_signature_command()
        signature_offset = align(end, 16)
        del self.data[end:]
        self.data += bytes(signature_offset + size - end)
        struct.pack_into("<2I", self.data, self.signature_command + 8, signature_offset, size)
        page = 0x4000 if self.cputype == CPU_TYPE_ARM64 else 0x1000
        linkedit_size = signature_offset + size - linkedit_offset
        struct.pack_into("<Q", self.data, self.segments["__LINKEDIT"] + 32, align(linkedit_size, page))
        struct.pack_into("<Q", self.data, self.segments["__LINKEDIT"] + 48, linkedit_size)
        return signature_offset


def code_directory(code, identifier, special_hashes, exec_segment):
    """A SHA-256 CodeDirectory over code, with the special slots' hashes."""
    ident = identifier.encode() + b"\0"
    code_slots = [hashlib.sha256(code[at : at + PAGE]).digest() for at in range(0, len(code), PAGE)]
    header_size = struct.calcsize(CODEDIRECTORY_HEADER)
    hash_offset = header_size + len(ident) + 32 * SPECIAL_SLOTS
    length = hash_offset + 32 * len(code_slots)
    exec_base, exec_limit = exec_segment
    header = struct.pack(
        CODEDIRECTORY_HEADER,
        CSMAGIC_CODEDIRECTORY, length, CODEDIRECTORY_VERSION, CS_ADHOC, hash_offset,
        header_size, SPECIAL_SLOTS, len(code_slots), len(code),
        32, CS_HASHTYPE_SHA256, 0, PAGE_SHIFT, 0,
        0, 0, 0, 0,
        exec_base, exec_limit, CS_EXECSEG_MAIN_BINARY,
    )
    # Special slot -n lies n hashes before the first code slot.
    return header + ident + b"".join(reversed(special_hashes)) + b"".join(code_slots)


def super_blob(blobs):
    """The embedded signature: an index of (slot, blob) followed by the blobs."""
    offset = 12 + 8 * len(blobs)
    index, body = b"", b""
    for slot, blob in blobs:
        index += struct.pack(">2I", slot, offset + len(body))
        body += blob
    return struct.pack(">3I", CSMAGIC_EMBEDDED_SIGNATURE, offset + len(body), len(blobs)) + index + body


def embedded_signature(code, identifier, special_hashes, exec_segment):
    directory = code_directory(code, identifier, special_hashes, exec_segment)
    return super_blob(
        [(CSSLOT_CODEDIRECTORY, directory), (CSSLOT_REQUIREMENTS, REQUIREMENTS), (CSSLOT_SIGNATURESLOT, EMPTY_SIGNATURE)]
    )


def sign_slice(data, identifier, info_plist, seal):
    thin = Slice(data)
    if thin.filetype != MH_EXECUTE:
        raise SigningError("the main executable is not an executable Mach-O file")
    exec_segment = thin.segment("__TEXT")
    special = [hashlib.sha256(blob).digest() for blob in (info_plist, REQUIREMENTS, seal)]
    # The signature's size depends only on the code's length, and the code's
    # first page holds that size: place the signature first, then hash.
    code_length = align(thin.code_end(), 16)
    size = align(len(embedded_signature(bytes(code_length), identifier, special, exec_segment)), 16)
    code_limit = thin.place_signature(size)
    signature = embedded_signature(bytes(thin.data[:code_limit]), identifier, special, exec_segment)
    thin.data[code_limit : code_limit + len(signature)] = signature
    return bytes(thin.data)


def sign_executable(data, identifier, info_plist, seal):
    """Signs a thin executable, or every slice of a universal one, laid out anew."""
    if struct.unpack_from(">I", data)[0] != FAT_MAGIC:
        return sign_slice(data, identifier, info_plist, seal)
    count = struct.unpack_from(">I", data, 4)[0]
    architectures = [struct.unpack_from(">5I", data, 8 + 20 * index) for index in range(count)]
    header, body, offset = struct.pack(">2I", FAT_MAGIC, count), b"", 8 + 20 * count
    for cputype, subtype, slice_offset, size, alignment in architectures:
        signed = sign_slice(data[slice_offset : slice_offset + size], identifier, info_plist, seal)
        start = align(offset, 1 << alignment)
        body += bytes(start - offset) + signed
        header += struct.pack(">5I", cputype, subtype, start, len(signed), alignment)
        offset = start + len(signed)
    return header + body


def sign_bundle(bundle):
    contents = bundle / "Contents"
    info_plist = (contents / "Info.plist").read_bytes()
    info = plistlib.loads(info_plist)
    executable = contents / "MacOS" / info["CFBundleExecutable"]
    seal = resource_seal(contents, info["CFBundleExecutable"])
    (contents / "_CodeSignature").mkdir(exist_ok=True)
    (contents / "_CodeSignature" / "CodeResources").write_bytes(seal)
    signed = sign_executable(executable.read_bytes(), info["CFBundleIdentifier"], info_plist, seal)
    executable.write_bytes(signed)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: sign-bundle.py Velandrix.app")
    try:
        sign_bundle(pathlib.Path(sys.argv[1]))
    except (SigningError, OSError, KeyError) as error:
        sys.exit(f"sign-bundle: {error}")


if __name__ == "__main__":
    main()
