#!/usr/bin/env bash
# The first load of the program image in a fresh process beside the first copy
# of the image into fresh pages, alternating load and copy in new processes,
# for the embedded image and for images whose picture is grown to 1, 4 and 16 MiB.
#
#   bench/image/first_load.sh [BUILD_DIR] [RUNS]     (defaults: build/bench, 31)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/bench}
runs=${2:-31}
tool=$build/bench/image/first_load
[[ -x $tool ]] || { echo "missing $tool: build the target first_load" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-22s %14s %14s %8s\n' "image" "load us" "copy us" "ratio"
for size in embedded 1 4 16; do
    image=embedded
    if [[ $size != embedded ]]; then
        image=$work/image-$size.exe
        "$tool" write "$image" "$size"
    fi
    for ((i = 0; i < runs; ++i)); do
        "$tool" load "$image" >>"$work/load-$size"
        "$tool" copy "$image" >>"$work/copy-$size"
    done
    load=$(median <"$work/load-$size")
    copy=$(median <"$work/copy-$size")
    bytes=$([[ $size == embedded ]] && echo "" || stat -c %s "$image")
    label=$([[ $size == embedded ]] && echo "embedded" || echo "picture $size MiB ($bytes B)")
    awk -v l="$load" -v c="$copy" -v name="$label" 'BEGIN { printf "%-22s %14.1f %14.1f %8.2f\n", name, l / 1000, c / 1000, l / c }'
done
