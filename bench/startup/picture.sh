#!/usr/bin/env bash
# The picture window, from the click on "check it" with the right password
# typed to the picture window's first flushed frame: the program
# (picture_probe) beside the same window written directly against Qt with the
# same password check (bare_picture_window). The two frames are compared pixel
# for pixel, then the pair runs alternately, each run a fresh process that
# prints its own microseconds from the click.
#
#   bench/startup/picture.sh [BUILD_DIR] [RUNS]     (defaults: build/bench, 31)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/bench}
runs=${2:-31}
bare=$build/bench/startup/bare_picture_window
probe=$build/bench/startup/picture_probe
for program in "$bare" "$probe"; do
    [[ -x $program ]] || { echo "missing $program: build the targets bare_picture_window and picture_probe" >&2; exit 1; }
done

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
# The password that the build was made with: its setting in the build's cache.
export ZUDEZUZ_PASSWORD=${ZUDEZUZ_PASSWORD:-$(sed -n 's/^ZUDEZUZ_PASSWORD:STRING=//p' "$build/CMakeCache.txt")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

FIRST_FRAME=$work/bare.ppm "$bare" >/dev/null 2>&1
FIRST_FRAME=$work/probe.ppm "$probe" >/dev/null 2>&1
if cmp -s "$work/bare.ppm" "$work/probe.ppm"; then
    echo "picture window's first frames: identical, pixel for pixel"
else
    echo "the picture window's first frames differ" >&2
    exit 1
fi

# Instructions from the click on (callgrind collects from QAbstractButton::click() to
# the end), and those of the password check among them.
clicked() { # program out-file
    valgrind --tool=callgrind --collect-atstart=no "--toggle-collect=QAbstractButton::click()" \
        --callgrind-out-file="$2" "$1" >/dev/null 2>&1
    local total check
    total=$(awk '/^(summary|totals):/ { print $2; exit }' "$2")
    check=$(callgrind_annotate --inclusive=yes --threshold=100 "$2" 2>/dev/null \
        | awk '!found && index($0, "crypto_pwhash_str_verify") { gsub(",", "", $1); print $1; found = 1 }')
    echo "$total ${check:-0}"
}
read -r bare_ir bare_check < <(clicked "$bare" "$work/bare.callgrind")
read -r probe_ir probe_check < <(clicked "$probe" "$work/probe.callgrind")
awk -v b="$bare_ir" -v p="$probe_ir" -v bc="$bare_check" -v pc="$probe_check" 'BEGIN {
    printf "instructions from the click: bare Qt %.1f M, program %.1f M, ratio %.3f\n", b / 1e6, p / 1e6, p / b
    printf "  without the password check: bare Qt %.1f M, program %.1f M, ratio %.3f\n", (b - bc) / 1e6, (p - pc) / 1e6, (p - pc) / (b - bc)
}'

for ((i = 0; i < runs; ++i)); do
    "$bare" 2>/dev/null >>"$work/bare"
    "$probe" 2>/dev/null >>"$work/probe"
done
python3 - "$work/bare" "$work/probe" <<'PY'
import statistics, sys
bare = [int(x) / 1000 for x in open(sys.argv[1])]
probe = [int(x) / 1000 for x in open(sys.argv[2])]
ratios = [p / b for b, p in zip(bare, probe)]
q = lambda v: statistics.quantiles(v, n=4, method="inclusive")
span = lambda v: "%.2f (%.2f-%.2f)" % (q(v)[1], q(v)[0], q(v)[2])
print("click to first flushed frame, ms, median (quartiles), %d pairs" % len(bare))
print("  bare Qt: %s   program: %s   program / bare: %s" % (span(bare), span(probe), span(ratios)))
PY
