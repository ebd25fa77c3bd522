#!/usr/bin/env bash
# Partial results against the text they count, and this build against
# another lexometer-analyze side by side: each text's partial size, the time
# to write it (--corpus --partial) and the time to --merge it twice into
# tables, medians of RUNS runs (default 3; writing the 100 MB texts runs
# once). The tables of both builds' merges are checked to be the same bytes.
#
#   OTHER=/path/to/older/lexometer-analyze bash bench/partials.sh [BUILD_DIR]
#
# Without OTHER only this build is timed. The texts: kjv.txt (one copy of the
# Bible, cut from kjv25.txt), synthetic.txt and distinct.txt; CORPORA="..."
# names others.
set -euo pipefail

export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE

script=partials.sh
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
find_build "${1:-}"

analyze="$build/bin/lexometer-analyze"
if [[ ! -x "$analyze" ]]; then
    echo "partials.sh: $analyze is missing; build it first" >&2
    exit 1
fi
builds=("$analyze")
names=(this)
if [[ -n "${OTHER:-}" ]]; then
    builds+=("$OTHER")
    names+=(other)
fi
runs="${RUNS:-3}"

if [[ -z "${CORPORA:-}" ]]; then
    find_corpora
    kjv="$here/corpora/kjv.txt"
    if [[ ! -f "$kjv" ]]; then
        size=$(stat -c %s "$here/corpora/kjv25.txt")
        head -c $((size / 25)) "$here/corpora/kjv25.txt" >"$kjv"
    fi
    corpora=("$kjv" "$here/corpora/synthetic.txt" "$here/corpora/distinct.txt")
else
    find_corpora
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
options=(--quiet --locale en_US)

# The seconds of one command.
seconds() {
    /usr/bin/time -f "%e" -o "$tmp/time" "$@" >/dev/null
    tail -n 1 "$tmp/time"
}

median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

printf '%-16s %-6s %12s %8s %9s %9s\n' text build "partial B" "x text" "write s" "merge s"
for text in "${corpora[@]}"; do
    bytes=$(stat -c %s "$text")
    writes=$runs
    ((bytes > 50000000)) && writes=1
    for i in "${!builds[@]}"; do
        tool="${builds[$i]}"
        part="$tmp/${names[$i]}.part"
        times=()
        for ((r = 0; r < writes; ++r)); do
            times+=("$(seconds "$tool" "${options[@]}" --corpus --partial "$part" "$text")")
        done
        write=$(median "${times[@]}")
        times=()
        for ((r = 0; r < runs; ++r)); do
            rm -rf "$tmp/${names[$i]}"
            times+=("$(seconds "$tool" "${options[@]}" --merge --out "$tmp/${names[$i]}" \
                "$part" "$part")")
        done
        merge=$(median "${times[@]}")
        size=$(stat -c %s "$part")
        printf '%-16s %-6s %12d %8.2f %9.2f %9.2f\n' "$(basename "$text")" "${names[$i]}" \
            "$size" "$(awk -v p="$size" -v t="$bytes" 'BEGIN { print p / t }')" "$write" "$merge"
        rm -f "$part"
    done
    if ((${#builds[@]} > 1)) && ! same_tables "$tmp/this" "$tmp/other"; then
        echo "partials.sh: the merged tables of $(basename "$text") differ between the builds" >&2
        exit 1
    fi
    rm -rf "$tmp/this" "$tmp/other"
done
