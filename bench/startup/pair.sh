# Sourced by run.sh and picture.sh, which compare a bare Qt side with the
# program. Sets up one pair: `pair BUILD_DIR BARE PROBE` checks that both are
# built, puts them in $bare and $probe, and makes $work, removed on exit.

pair() { # build-dir bare-target probe-target
    bare=$1/bench/startup/$2
    probe=$1/bench/startup/$3
    for program in "$bare" "$probe"; do
        [[ -x $program ]] || { echo "missing $program: build the targets $2 and $3" >&2; exit 1; }
    done
    export QT_QPA_PLATFORM=offscreen
    export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
}

# Both sides must show the same first frame, or the comparison is not fair.
# Each saves the frame that ends it; a difference keeps both as bare.ppm and
# probe.ppm in the current folder.
same_first_frames() { # what
    FIRST_FRAME=$work/bare.ppm "$bare" >/dev/null 2>&1
    FIRST_FRAME=$work/probe.ppm "$probe" >/dev/null 2>&1
    if cmp -s "$work/bare.ppm" "$work/probe.ppm"; then
        echo "$1: identical, pixel for pixel"
    else
        echo "$1 differ: the bare side does not show what the program shows" >&2
        cp "$work/bare.ppm" "$work/probe.ppm" . && echo "(kept as bare.ppm and probe.ppm)" >&2
        exit 1
    fi
}

# The instructions of a callgrind output file spent inside a function, its callees included.
inclusive() { # out-file function
    callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null \
        | awk -v name="$2" '!found && index($0, name) { gsub(",", "", $1); print $1; found = 1 }'
}

# The total instructions of a callgrind output file.
total() { # out-file
    awk '/^(summary|totals):/ { print $2; exit }' "$1"
}
