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
source "$here/pair.sh"
build=${1:-$here/../../build/bench}
runs=${2:-31}
pair "$build" bare_picture_window picture_probe
# The password that the build was made with: its setting in the build's cache.
export ZUDEZUZ_PASSWORD=${ZUDEZUZ_PASSWORD:-$(sed -n 's/^ZUDEZUZ_PASSWORD:STRING=//p' "$build/CMakeCache.txt")}
same_first_frames "picture window's first frames"

# Instructions from the click on (callgrind collects from QAbstractButton::click() to
# the end), and those of the password check among them.
clicked() { # program out-file
    valgrind --tool=callgrind --collect-atstart=no "--toggle-collect=QAbstractButton::click()" \
        --callgrind-out-file="$2" "$1" >/dev/null 2>&1
    local check
    check=$(inclusive "$2" crypto_pwhash_str_verify)
    echo "$(total "$2") ${check:-0}"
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
