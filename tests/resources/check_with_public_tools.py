#!/usr/bin/python3
"""Checks the resources of a PE image with public tools:

    check_with_public_tools.py IMAGE

wrestool must list exactly the five resources (three icons, one icon group,
one version block), icotool must describe the group's three images, and
pefile must read the version block's strings and fixed versions.
Exits 0 when every check holds; prints each failed check otherwise.
(/usr/bin/python3: the Debian python3-pefile lives there.)
"""
import re
import subprocess
import sys

import pefile

TITLE = "Zudezuz"
EXPECTED_STRINGS = {
    "CompanyName": "none",
    "FileVersion": "1.00",
    "ProductVersion": "1.00",
    "InternalName": "Zudezuz",
    "OriginalFilename": "Zudezuz.exe",
    "ProductName": TITLE,
}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(command, stdin=None):
    return subprocess.run(command, input=stdin, capture_output=True, check=True).stdout


def check_listing(image):
    listing = run(["wrestool", "-l", image]).decode()
    lines = [line for line in listing.splitlines() if line.strip()]
    kinds = []
    for line in lines:
        kind = re.search(r"--type=(\S+)", line)
        name = re.search(r"--name=(\S+)", line)
        language = re.search(r"--language=(\S+)", line)
        kinds.append((kind and kind.group(1), name and name.group(1), language and language.group(1)))
    expected = sorted([("3", "30001", "0"), ("3", "30002", "0"), ("3", "30003", "0"),
                       ("14", "1", "0"), ("16", "1", "1033")])
    # wrestool prints the well-known types by name in some versions.
    names = {"icon": "3", "group_icon": "14", "version": "16"}
    found = sorted((names.get(kind.strip("'[]"), kind.strip("'[]")) if kind else None,
                    name.strip("'[]") if name else None, language) for kind, name, language in kinds)
    check(len(lines) == 5, f"wrestool lists {len(lines)} resources, expected 5:\n{listing}")
    check(found == expected, f"wrestool lists {found}, expected {expected}")


def check_icons(image):
    group = run(["wrestool", "-x", "-t14", image])
    described = run(["icotool", "-l", "-"], stdin=group).decode()
    images = []
    for line in described.splitlines():
        fields = dict(re.findall(r"--(\w+(?:-\w+)*)=(\S+)", line))
        images.append((fields.get("width"), fields.get("height"), fields.get("bit-depth")))
    expected = [("32", "32", "1"), ("32", "32", "4"), ("16", "16", "4")]
    check(images == expected, f"icotool describes {images}, expected {expected}:\n{described}")


def check_version(image):
    pe = pefile.PE(image)
    strings = {}
    for info in getattr(pe, "FileInfo", []) or []:
        for entry in info:
            if entry.Key == b"StringFileInfo":
                for table in entry.StringTable:
                    check(table.LangID == b"040904B0", f"string table {table.LangID}, expected 040904B0")
                    for key, value in table.entries.items():
                        strings[key.decode()] = value.decode()
            if entry.Key == b"VarFileInfo":
                for var in entry.Var:
                    check(var.entry.get(b"Translation") == "0x0409 0x04b0",
                          f"translation {var.entry}, expected 0x0409 0x04b0")
    check(strings == EXPECTED_STRINGS, f"version strings {strings}, expected {EXPECTED_STRINGS}")
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    check(fixed is not None, "no VS_FIXEDFILEINFO")
    if fixed is not None:
        check((fixed.FileVersionMS, fixed.FileVersionLS) == (0x00010000, 0), "file version is not 1.0.0.0")
        check((fixed.ProductVersionMS, fixed.ProductVersionLS) == (0x00010000, 0), "product version is not 1.0.0.0")
        check(fixed.FileOS == 4 and fixed.FileType == 1, "file OS and type are not VOS__WINDOWS32 and VFT_APP")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    image = sys.argv[1]
    check_listing(image)
    check_icons(image)
    check_version(image)
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("resources of", image, "check out with wrestool, icotool and pefile")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
