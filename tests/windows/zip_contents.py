#!/usr/bin/env python3
"""Reads the Windows zip back: the folder Velandrix with bin/Velandrix.exe beside
Resources/app holding the files of app/, and the executable as a PE32+ image
for x64 with the GUI subsystem, importing from Windows' own DLLs alone, with an
icon of 16 to 256 px, a version resource naming Velandrix and this version,
and a manifest asking for UTF-8 and long paths. The PE reading follows
Microsoft's "PE Format" documentation and shares nothing with the build.
Usage: zip_contents.py <zip> <source dir>"""
import pathlib
import struct
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

# Windows' own DLLs: the runtime of GCC (libstdc++, libgcc, winpthread) must be linked in.
WINDOWS_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
    "mswsock.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "ws2_32.dll",
}
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
failures = []


def check(condition, what):
    print(("zip_contents: PASS: " if condition else "zip_contents: FAIL: ") + what,
          file=sys.stdout if condition else sys.stderr)
    if not condition:
        failures.append(what)


class Image:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE image")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        directories = optional + 112  # PE32+
        self.directory = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        table = optional + optional_size
        self.sections = []
        for i in range(sections):
            size, address, raw_size, raw_at = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((address, max(size, raw_size), raw_at))

    def offset(self, rva):
        for address, size, raw_at in self.sections:
            if address <= rva < address + size:
                return raw_at + rva - address
        raise ValueError(f"RVA {rva:#x} lies in no section")

    def text(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def imports(self):
        rva, _ = self.directory[1]
        names = []
        at = self.offset(rva)
        while True:
            lookup, _, _, name, thunks = struct.unpack_from("<IIIII", self.data, at)
            if lookup == 0 and name == 0 and thunks == 0:
                return names
            names.append(self.text(name))
            at += 20

    def resources(self):
        """{type: [bytes of each resource of that type]}"""
        base, _ = self.directory[2]
        found = {}
        if base == 0:
            return found
        root = self.offset(base)

        def entries(at):
            named, numbered = struct.unpack_from("<HH", self.data, at + 12)
            for i in range(named + numbered):
                yield struct.unpack_from("<II", self.data, at + 16 + 8 * i)

        def leaves(offset):
            if offset & 0x80000000:
                for _, below in entries(root + (offset & 0x7FFFFFFF)):
                    yield from leaves(below)
            else:
                rva, size = struct.unpack_from("<II", self.data, root + offset)
                at = self.offset(rva)
                yield self.data[at:at + size]

        for kind, offset in entries(root):
            found[kind] = list(leaves(offset))
        return found


def version_strings(block):
    """The StringFileInfo values of a VS_VERSIONINFO block, and its fixed product version."""
    strings = {}
    fixed = None

    def walk(at, end):
        nonlocal fixed
        while at + 6 <= end:
            length, value_length, kind = struct.unpack_from("<HHH", block, at)
            if length == 0:
                return
            key_end = at + 6
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[at + 6:key_end].decode("utf-16-le")
            value_at = (key_end + 2 + 3) & ~3
            if key == "VS_VERSION_INFO" and value_length >= 52:
                signature, _, _, _, product_ms, product_ls = struct.unpack_from("<IIIIII", block, value_at)
                if signature == 0xFEEF04BD:
                    fixed = (product_ms >> 16, product_ms & 0xFFFF, product_ls >> 16)
            if kind == 1 and value_length > 0 and key not in ("VS_VERSION_INFO",):
                raw = block[value_at:value_at + 2 * value_length]
                strings[key] = raw.decode("utf-16-le").rstrip("\0")
            children = (value_at + (value_length * (2 if kind == 1 else 1)) + 3) & ~3
            walk(children, at + length)
            at = (at + length + 3) & ~3

    walk(0, len(block))
    return strings, fixed


def main():
    archive, source = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    version = next(line.split("VERSION ")[1].split()[0] for line in
                   (source / "CMakeLists.txt").read_text().splitlines() if line.startswith("project(Velandrix"))
    with zipfile.ZipFile(archive) as zipped:
        names = {n for n in zipped.namelist() if not n.endswith("/")}
        expected = {"Velandrix/bin/Velandrix.exe"} | {
            "Velandrix/Resources/app/" + p.relative_to(source / "app").as_posix()
            for p in (source / "app").rglob("*") if p.is_file()}
        check(names == expected, f"the zip holds exactly Velandrix/bin/Velandrix.exe and app/ in "
                                 f"Velandrix/Resources/app (extra {sorted(names - expected)}, "
                                 f"missing {sorted(expected - names)})")
        same = all(zipped.read("Velandrix/Resources/app/" + p.relative_to(source / "app").as_posix())
                   == p.read_bytes() for p in (source / "app").rglob("*") if p.is_file()
                   and "Velandrix/Resources/app/" + p.relative_to(source / "app").as_posix() in names)
        check(same, "the web files are those of app/")
        image = Image(zipped.read("Velandrix/bin/Velandrix.exe"))

    check(image.machine == 0x8664 and image.magic == 0x20B, "the executable is PE32+ for x64")
    check(image.subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI, f"the GUI subsystem (found {image.subsystem})")
    dlls = image.imports()
    foreign = [d for d in dlls if d.lower() not in WINDOWS_DLLS]
    check(dlls and not foreign, f"imports from Windows' own DLLs only ({', '.join(dlls)})")

    resources = image.resources()
    groups = resources.get(RT_GROUP_ICON, [])
    sizes = set()
    if groups:
        _, _, count = struct.unpack_from("<HHH", groups[0], 0)
        sizes = {groups[0][6 + 14 * i] or 256 for i in range(count)}
    check({16, 32, 48, 256} <= sizes and len(resources.get(RT_ICON, [])) == len(sizes),
          f"an icon of 16 to 256 px (sizes {sorted(sizes)})")
    strings, fixed = version_strings(resources.get(RT_VERSION, [b""])[0])
    check(strings.get("FileDescription") == "Velandrix" and strings.get("ProductVersion") == version
          and fixed == tuple(int(p) for p in version.split(".")),
          f"a version resource: FileDescription {strings.get('FileDescription')!r}, "
          f"ProductVersion {strings.get('ProductVersion')!r}, fixed {fixed}, wanted {version}")
    manifests = resources.get(RT_MANIFEST, [])
    settings = {}
    if manifests:
        for element in ElementTree.fromstring(manifests[0]).iter():
            settings[element.tag.rsplit("}", 1)[-1]] = (element.text or "").strip()
    check(settings.get("activeCodePage") == "UTF-8" and settings.get("longPathAware") == "true",
          f"a manifest with activeCodePage UTF-8 and longPathAware true ({settings.get('activeCodePage')!r}, "
          f"{settings.get('longPathAware')!r})")
    if failures:
        sys.exit(1)
    print(f"zip_contents: {archive} is complete")


if __name__ == "__main__":
    main()
