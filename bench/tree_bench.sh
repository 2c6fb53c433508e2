#!/bin/sh
# Tree page benchmark: for each size, generate a document, then in separate processes
#   xmllint --noout (the floor: parse only), our parse + dump + write of XMLTree.log, and
#   the load of XMLTree.log into the tree data.
# Usage: bench/tree_bench.sh [BUILD_DIR] [SIZES...]   (default sizes 10000 100000 1000000)
# Each measurement runs REPEAT times (default 3); the fastest run counts, as the machine is shared.
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
sizes=${*:-10000 100000 1000000}
bench="$build/bench/tree_bench"
[ -x "$bench" ] || { echo "no $bench; build the target tree_bench first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

repeat=${REPEAT:-3}

# Runs a command REPEAT times; "$work/out" keeps the output of the fastest run. Prints that
# run's wall seconds and the highest peak KiB.
measure() {
    best=""; peak=0
    i=0
    while [ "$i" -lt "$repeat" ]; do
        /usr/bin/time -f '%e %M' -o "$work/time" "$@" > "$work/run"
        read -r secs kib < "$work/time"
        [ "$kib" -gt "$peak" ] && peak=$kib
        if [ -z "$best" ] || awk -v a="$secs" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$secs; cp "$work/run" "$work/out"
        fi
        i=$((i + 1))
    done
    echo "$best $peak"
}
field() { tr ' ' '\n' < "$work/out" | sed -n "s/^$1=//p"; }

view="$build/bench/tree_view_bench"
views=""

printf '%9s %8s | %8s %7s | %7s %7s %7s %8s | %7s %8s | %6s %6s\n' \
    elements file_MB lint_s lint_MB parse_s dump_s write_s peak_MB load_s load_MB dw/lint load/lint
for n in $sizes; do
    xml="$work/doc$n.xml"
    log="$work/XMLTree$n.log"
    "$bench" generate "$n" "$xml"
    set -- $(measure xmllint --noout "$xml"); lint_s=$1; lint_kib=$2
    set -- $(measure "$bench" dump "$xml" "$log"); dump_kib=$2
    parse_s=$(field parse_s); dump_s=$(field dump_s); write_s=$(field write_s)
    set -- $(measure "$bench" load "$log"); load_kib=$2
    load_s=$(field load_s)
    awk -v n="$n" -v size="$(stat -c %s "$xml")" -v ls="$lint_s" -v lk="$lint_kib" -v ps="$parse_s" \
        -v ds="$dump_s" -v ws="$write_s" -v dk="$dump_kib" -v lo="$load_s" -v lok="$load_kib" 'BEGIN {
        floor = (ls > 0.005 ? ls : 0.005)
        printf "%9d %8.1f | %8.3f %7.1f | %7.3f %7.3f %7.3f %8.1f | %7.3f %8.1f | %6.2f %6.2f\n",
            n, size / 1048576, ls, lk / 1024, ps, ds, ws, dk / 1024, lo, lok / 1024,
            (ds + ws) / floor, lo / floor }'
    if [ -x "$view" ]; then
        set -- $(QT_QPA_PLATFORM=offscreen measure "$view" "$log" 2>/dev/null); view_kib=$2
        views="$views$(printf '%9d %9s %8s %9s %8s %8.1f' "$n" "$(field view_load_s)" "$(field expand_s)" \
            "$(field top_children)" "$(field scroll_end_s)" "$(awk -v k="$view_kib" 'BEGIN { print k / 1024 }')")
"
    fi
done
echo "lint: xmllint --noout wall time and peak; parse/dump/write: stages of one run, peak over"
echo "all three; load: TreeData from XMLTree.log in its own process; ratios against the lint time."
if [ -n "$views" ]; then
    echo
    printf '%9s %9s %8s %9s %8s %8s\n' elements model_s expand_s children scroll_s peak_MB
    printf '%s' "$views"
    echo "model: TreeModel::loadFromFile with a shown QTreeView (offscreen); expand: the top node"
    echo "with its children; scroll: to the last row."
fi
