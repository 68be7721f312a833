#!/usr/bin/env bash
# Start-up of the program (startup_probe) beside the same window written
# directly against Qt (bare_password_window), both ending after their first
# frame has been flushed, on the offscreen platform: the two first frames
# compared pixel for pixel, instructions (callgrind), and paired wall time and
# peak resident memory, alternating A B A B (paired.py).
#
#   bench/startup/run.sh [BUILD_DIR] [RUNS]     (defaults: build/bench, 100)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/bench}
runs=${2:-100}
bare=$build/bench/startup/bare_password_window
probe=$build/bench/startup/startup_probe
for program in "$bare" "$probe"; do
    [[ -x $program ]] || { echo "missing $program: build the targets bare_password_window and startup_probe" >&2; exit 1; }
done

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Both sides must show the same first frame, or the comparison is not fair.
FIRST_FRAME=$work/bare.ppm "$bare" >/dev/null 2>&1
FIRST_FRAME=$work/probe.ppm "$probe" >/dev/null 2>&1
if cmp -s "$work/bare.ppm" "$work/probe.ppm"; then
    echo "first frames: identical, pixel for pixel"
else
    echo "first frames differ: the bare window does not show what the program shows" >&2
    cp "$work/bare.ppm" "$work/probe.ppm" . && echo "(kept as bare.ppm and probe.ppm)" >&2
    exit 1
fi

# Total instructions of one run; for the probe also those spent inside a function.
instructions() { # program out-file
    valgrind --tool=callgrind --callgrind-out-file="$2" "$1" >/dev/null 2>&1
    awk '/^(summary|totals):/ { print $2; exit }' "$2"
}
inclusive() { # out-file function
    callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null \
        | awk -v name="$2" '!found && index($0, name) { gsub(",", "", $1); print $1; found = 1 }'
}

bare_ir=$(instructions "$bare" "$work/bare.callgrind")
probe_ir=$(instructions "$probe" "$work/probe.callgrind")
load_ir=$(inclusive "$work/probe.callgrind" "frt::loadProgram(")
awk -v bi="$bare_ir" -v pi="$probe_ir" -v li="${load_ir:-0}" 'BEGIN {
    printf "instructions (callgrind): bare Qt %.1f M, program %.1f M, ratio %.3f\n", bi / 1e6, pi / 1e6, pi / bi
    printf "  of which frt::loadProgram %.2f M (%.1f%%)\n", li / 1e6, 100 * li / pi
}'

python3 "$here/paired.py" "$runs" "$bare" "$probe"
