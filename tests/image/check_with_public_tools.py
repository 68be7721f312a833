#!/usr/bin/python3
"""Checks that public PE tools read an image cleanly: pefile without a
warning, readpe without an error, and file(1) naming a 32-bit GUI program.

Usage: check_with_public_tools.py IMAGE
"""

import re
import subprocess
import sys

import pefile


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def check_pefile(path):
    pe = pefile.PE(path)
    warnings = pe.get_warnings()
    if warnings != []:
        fail(f"pefile warns: {warnings}")
    if pe.FILE_HEADER.Machine != 0x14C:
        fail(f"machine {pe.FILE_HEADER.Machine:#x}, expected 0x14c")
    if pe.OPTIONAL_HEADER.Magic != 0x10B:
        fail(f"optional header magic {pe.OPTIONAL_HEADER.Magic:#x}, expected 0x10b")
    if pe.OPTIONAL_HEADER.Subsystem != 2:
        fail(f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, expected 2 (GUI)")
    if not pe.verify_checksum():
        fail(f"checksum {pe.OPTIONAL_HEADER.CheckSum:#x}, pefile computes {pe.generate_checksum():#x}")
    # pefile must find the imports and the relocations the headers announce.
    if pe.OPTIONAL_HEADER.DATA_DIRECTORY[1].Size and not getattr(pe, "DIRECTORY_ENTRY_IMPORT", None):
        fail("pefile finds no imports")
    if pe.OPTIONAL_HEADER.DATA_DIRECTORY[5].Size and not getattr(pe, "DIRECTORY_ENTRY_BASERELOC", None):
        fail("pefile finds no base relocations")
    for entry in getattr(pe, "DIRECTORY_ENTRY_BASERELOC", []):
        for reloc in entry.entries:
            if reloc.type not in (0, 3):
                fail(f"relocation of type {reloc.type} at {reloc.rva:#x}")
    imports = [(entry.dll, imp.name) for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []) for imp in entry.imports]
    print(f"pefile: {len(pe.sections)} sections, {len(imports)} imports, checksum {pe.OPTIONAL_HEADER.CheckSum:#x}")


def check_readpe(path):
    result = subprocess.run(["readpe", path], capture_output=True, text=True)
    if result.returncode != 0:
        fail(f"readpe exits {result.returncode}: {result.stderr.strip()}")


def check_file(path):
    result = subprocess.run(["file", "-b", path], capture_output=True, text=True)
    description = result.stdout.strip()
    if result.returncode != 0 or not re.search(r"PE32 executable.*GUI.*Intel 80386", description):
        fail(f"file says: {description}")
    print(f"file: {description}")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    path = sys.argv[1]
    check_pefile(path)
    check_readpe(path)
    check_file(path)
    print("OK")


if __name__ == "__main__":
    main()
