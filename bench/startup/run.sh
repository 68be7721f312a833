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
source "$here/pair.sh"
runs=${2:-100}
pair "${1:-$here/../../build/bench}" bare_password_window startup_probe
same_first_frames "first frames"

# Total instructions of one run.
instructions() { # program out-file
    valgrind --tool=callgrind --callgrind-out-file="$2" "$1" >/dev/null 2>&1
    total "$2"
}

bare_ir=$(instructions "$bare" "$work/bare.callgrind")
probe_ir=$(instructions "$probe" "$work/probe.callgrind")
load_ir=$(inclusive "$work/probe.callgrind" "frt::loadProgram(")
awk -v bi="$bare_ir" -v pi="$probe_ir" -v li="${load_ir:-0}" 'BEGIN {
    printf "instructions (callgrind): bare Qt %.1f M, program %.1f M, ratio %.3f\n", bi / 1e6, pi / 1e6, pi / bi
    printf "  of which frt::loadProgram %.2f M (%.1f%%)\n", li / 1e6, 100 * li / pi
}'

python3 "$here/paired.py" "$runs" "$bare" "$probe"
