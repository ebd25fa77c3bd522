#!/usr/bin/env bash
# Times lexometer-analyze --corpus against the single-file run of the same
# text, side by side in one run, as medians of RUNS runs (default 5):
#
#   copies   --corpus over 25 copies of kjv.txt (bench/corpora/kjv-copies,
#            written here) against one run on kjv25.txt, the same bytes
#   alone    --corpus over kjv25.txt alone against the single-file run
#   small    --corpus over 30,000 short files (bench/gensmallfiles.py)
#            against small.txt, the same text as one file; and cat of the
#            files, what reading them alone costs
#   folder   --corpus over the 400-file folder of bench/corpus.sh against
#            the sum of one run per file (FOLDER=0 leaves it out: it takes
#            about three minutes a run)
#
#   bash bench/corpusengine.sh [BUILD_DIR]     (default: build)
set -euo pipefail

export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE

script=corpusengine.sh
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
find_build "${1:-}"
analyze="$build/bin/lexometer-analyze"
if [[ ! -x "$analyze" ]]; then
    echo "$script: $analyze is missing; build it first" >&2
    exit 1
fi
runs="${RUNS:-5}"
corpora="$here/corpora"

/usr/bin/python3 "$here/gencorpus.py" --out "$corpora" kjv >&2
/usr/bin/python3 "$here/gensmallfiles.py" --out "$corpora" >&2
copies="$corpora/kjv-copies"
if [[ ! -f "$copies/kjv25.txt" ]]; then
    # kjv25.txt is kjv.txt 25 times over: its first 25th is one copy.
    mkdir -p "$copies"
    size=$(($(stat -c %s "$corpora/kjv25.txt") / 25))
    head -c "$size" "$corpora/kjv25.txt" >"$copies/kjv01.txt"
    for i in $(seq -w 2 25); do cp "$copies/kjv01.txt" "$copies/kjv$i.txt"; done
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
options=(--quiet --locale en_US)

# seconds COMMAND...: the wall-clock seconds of one run.
seconds() {
    /usr/bin/time -f "%e" -o "$tmp/time" "$@" >/dev/null 2>"$tmp/stderr" || {
        echo "$script: failed: $*" >&2
        tail -n 5 "$tmp/stderr" >&2
        exit 1
    }
    cat "$tmp/time"
}

# persum FILE...: the seconds of one single-file run per file, summed.
persum() {
    local sum=0 file
    for file in "$@"; do
        sum=$(awk -v a="$sum" -v b="$(seconds "$analyze" "${options[@]}" --out "$tmp/one" "$file")" \
            'BEGIN { print a + b }')
    done
    echo "$sum"
}

median() { tr ' ' '\n' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

results="$tmp/results.tsv"
: >"$results"
# row NAME GOAL: RUNS pairs of the two commands set in `corpus` and `single`,
# taken in turn.
row() {
    local name="$1" goal="$2" a="" b="" i
    echo "-- $name" >&2
    for ((i = 0; i < runs; i++)); do
        a+=" $("${corpus[@]}")"
        b+=" $("${single[@]}")"
    done
    printf '%s\t%s\t%s\t%s\n' "$name" "$(median <<<"${a# }")" "$(median <<<"${b# }")" "$goal" \
        >>"$results"
}

cat "$copies"/*.txt "$corpora/kjv25.txt" "$corpora/small.txt" >/dev/null
find "$corpora/small" -name '*.txt' -print0 | xargs -0 cat >/dev/null

corpus=(seconds "$analyze" "${options[@]}" --corpus --out "$tmp/c" "$copies")
single=(seconds "$analyze" "${options[@]}" --out "$tmp/s" "$corpora/kjv25.txt")
row "25 copies of kjv.txt / kjv25.txt" "1.2"
corpus=(seconds "$analyze" "${options[@]}" --corpus --out "$tmp/c" "$corpora/kjv25.txt")
row "kjv25.txt alone / kjv25.txt" "1.1"
corpus=(seconds "$analyze" "${options[@]}" --corpus --out "$tmp/c" "$corpora/small")
single=(seconds "$analyze" "${options[@]}" --out "$tmp/s" "$corpora/small.txt")
row "30,000 short files / small.txt" "3"
corpus=(seconds bash -c 'find "$1" -name "*.txt" -print0 | xargs -0 cat >/dev/null' _ \
    "$corpora/small")
row "cat of the 30,000 files / small.txt" "-"

if [[ "${FOLDER:-1}" != 0 ]]; then
    find_corpus_folder
    cat "${files[@]}" >/dev/null
    corpus=(seconds "$analyze" "${options[@]}" --corpus --out "$tmp/c" "$CORPUS")
    single=(persum "${files[@]}")
    row "400-file folder / sum of its files' runs" "1"
fi

echo
echo "$(nproc) CPUs, --locale en_US, medians of $runs runs, wall-clock seconds."
/usr/bin/python3 - "$results" <<'EOF'
import sys

rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1])]
table = [("case", "--corpus", "single", "ratio", "goal")]
for name, a, b, goal in rows:
    table.append((name, "%.2f" % float(a), "%.2f" % float(b), "%.2fx" % (float(a) / float(b)),
                  goal if goal == "-" else "<= %sx" % goal))
widths = [max(len(r[i]) for r in table) for i in range(5)]
for r in table:
    print("  ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths))))
EOF
