#!/usr/bin/env bash
# Start-up of the program (startup_probe) beside the same window written
# directly against Qt (bare_password_window), both ending after their first
# paint on the offscreen platform: instructions (callgrind), paired wall time
# (hyperfine, or a plain loop without it) and peak resident memory.
#
#   bench/startup/run.sh [BUILD_DIR] [RUNS]     (defaults: build/bench, 50)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/bench}
runs=${2:-50}
bare=$build/bench/startup/bare_password_window
probe=$build/bench/startup/startup_probe
for program in "$bare" "$probe"; do
    [[ -x $program ]] || { echo "missing $program: build the targets bare_password_window and startup_probe" >&2; exit 1; }
done

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Total instructions of one run; for the probe also those spent inside frt::loadProgram.
instructions() { # program out-file
    valgrind --tool=callgrind --callgrind-out-file="$2" "$1" >/dev/null 2>&1
    awk '/^(summary|totals):/ { print $2; exit }' "$2"
}
inclusive() { # out-file function
    callgrind_annotate --inclusive=yes "$1" 2>/dev/null \
        | awk -v name="$2" '!found && index($0, name) { gsub(",", "", $1); print $1; found = 1 }'
}

bare_ir=$(instructions "$bare" "$work/bare.callgrind")
probe_ir=$(instructions "$probe" "$work/probe.callgrind")
load_ir=$(inclusive "$work/probe.callgrind" "frt::loadProgram(")
load_ir=${load_ir:-0}

# Wall time: both in one paired run.
if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 5 --runs "$runs" --export-json "$work/wall.json" "$bare" "$probe" >/dev/null 2>&1
    read -r bare_ms probe_ms bare_sd probe_sd bare_min probe_min < <(python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print(*("%.2f" % (x[key] * 1000) for key in ("mean", "stddev", "min") for x in r))' "$work/wall.json")
    wall_tool=hyperfine
else
    now() { date +%s%N; }
    bare_ns=0 probe_ns=0
    for ((i = 0; i < runs; ++i)); do
        t0=$(now); "$bare" >/dev/null 2>&1; t1=$(now); "$probe" >/dev/null 2>&1; t2=$(now)
        bare_ns=$((bare_ns + t1 - t0)); probe_ns=$((probe_ns + t2 - t1))
    done
    bare_ms=$(awk -v t="$bare_ns" -v n="$runs" 'BEGIN { printf "%.2f", t / n / 1e6 }')
    probe_ms=$(awk -v t="$probe_ns" -v n="$runs" 'BEGIN { printf "%.2f", t / n / 1e6 }')
    bare_sd=- probe_sd=- bare_min=- probe_min=-
    wall_tool="shell loop"
fi

# Peak resident set: the median of five runs, in KiB.
peak() {
    for _ in 1 2 3 4 5; do /usr/bin/time -f %M "$1" 2>&1 >/dev/null | tail -1; done | sort -n | sed -n 3p
}
bare_kib=$(peak "$bare")
probe_kib=$(peak "$probe")

awk -v bi="$bare_ir" -v pi="$probe_ir" -v li="$load_ir" \
    -v bm="$bare_ms" -v pm="$probe_ms" -v bs="$bare_sd" -v ps="$probe_sd" -v bn="$bare_min" -v pn="$probe_min" -v tool="$wall_tool" -v runs="$runs" \
    -v bk="$bare_kib" -v pk="$probe_kib" 'BEGIN {
    printf "%-28s %16s %16s %8s\n", "start-up to the first paint", "bare Qt", "program", "ratio"
    printf "%-28s %16.0f %16.0f %8.3f\n", "instructions (callgrind)", bi, pi, pi / bi
    printf "%-28s %16s %16.0f %8.3f\n", "  less frt::loadProgram", "", pi - li, (pi - li) / bi
    printf "%-28s %16s %16s %8.3f\n", "wall ms (" tool ", " runs ")", bm " +- " bs, pm " +- " ps, pm / bm
    if (bn != "-")
        printf "%-28s %16s %16s %8.3f\n", "  fastest run ms", bn, pn, pn / bn
    printf "%-28s %16.1f %16.1f %8s\n", "peak RSS MiB", bk / 1024, pk / 1024, sprintf("%+.1f", (pk - bk) / 1024)
    printf "frt::loadProgram: %.0f instructions, %.1f%% of the program'"'"'s start-up\n", li, 100 * li / pi
}'
