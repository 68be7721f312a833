#!/usr/bin/python3
"""Starts the program on a damaged copy of its image and checks that it
ends as a refused start must: a message on standard error that matches the
expected pattern, a box shown, and a non-zero exit status, not a signal.

usage: check_damaged_start.py LAUNCHER OVERLAY_TOOL INPUT PATTERN
INPUT is an overlay input (tests/fuzz/regressions/overlay/); OVERLAY_TOOL
writes the image it damages."""
import os
import re
import subprocess
import sys
import tempfile

launcher, overlay_tool, damage, pattern = sys.argv[1:5]
with tempfile.TemporaryDirectory() as folder:
    image = os.path.join(folder, "Zudezuz.exe")
    subprocess.run([overlay_tool, "apply", damage, image], check=True)
    run = subprocess.run([launcher, image], capture_output=True, text=True, timeout=60,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))

failures = []
if run.returncode < 0:
    failures.append(f"ended by signal {-run.returncode}")
elif run.returncode == 0:
    failures.append("exited with status 0")
if not run.stderr.strip():
    failures.append("wrote nothing on standard error")
elif not re.search(pattern, run.stderr):
    failures.append(f"standard error does not match {pattern!r}")
if "box " not in run.stdout:
    failures.append("showed no box")
print(f"exit status {run.returncode}")
print(f"standard error:\n{run.stderr}")
print(f"standard output:\n{run.stdout}")
if failures:
    print("FAILED: " + "; ".join(failures))
    sys.exit(1)
