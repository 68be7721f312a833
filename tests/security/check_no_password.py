#!/usr/bin/python3
"""Fails when any of the given files holds the expected password's text,
as 8-bit text or as UTF-16 (either byte order). The password comes from
the environment variable ZUDEZUZ_PASSWORD."""
import os
import sys

password = os.environ["ZUDEZUZ_PASSWORD"]
needles = {
    "8-bit": password.encode("utf-8"),
    "UTF-16LE": password.encode("utf-16-le"),
    "UTF-16BE": password.encode("utf-16-be"),
}
found = []
for path in sys.argv[1:]:
    with open(path, "rb") as f:
        data = f.read()
    for form, needle in needles.items():
        if needle in data:
            found.append(f"{path}: holds the password as {form} text")
if found:
    print("\n".join(found))
    sys.exit(1)
print(f"{len(sys.argv) - 1} files checked: none holds the password")
