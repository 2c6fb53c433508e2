#!/bin/sh
# Soak: the window through CHANGES page changes (default 1000) over a generated document of
# SIZE MB (default 2), load, transform, preview and tree each time their page comes up, with
# resident memory sampled every 10 changes. Prints the samples and a summary: memory must come
# back to a plateau, not climb with the number of changes.
# Usage: bench/soak.sh [BUILD_DIR] [SIZE_MB] [CHANGES]
# The window runs as a user starts it: on the display there is, or under xvfb-run when there is
# none.
set -eu
build=${1:-build}
size=${2:-2}
changes=${3:-1000}
soak="$build/bench/soak_window"
[ -x "$soak" ] || { echo "no $soak; build the target soak_window first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$(dirname "$0")/gen.py" "$work" "$size" >/dev/null

run() {
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
        xvfb-run -a "$@"
    else
        "$@"
    fi
}
echo "machine: $(nproc) cores, $(uname -sr); document $(du -k "$work/doc-$size.xml" | cut -f1) KiB, report.xsl"
# The work files go into the folder the soak runs in.
(cd "$work" && run "$OLDPWD/$soak" "$work/doc-$size.xml" "$work/report.xsl" "$changes") > "$work/samples"
cat "$work/samples"
awk 'NR > 2 { n++; w[n] = $2; r[n] = $3 }
     END {
       q = int(n / 4)
       for (i = 1; i <= n; i++) {
         part = i <= q ? 1 : (i <= 2 * q ? 2 : (i <= 3 * q ? 3 : 4))
         if (w[i] > wmax[part]) wmax[part] = w[i]
         if (r[i] > rmax[part]) rmax[part] = r[i]
       }
       printf "peak window RSS by quarter (MiB): %.0f %.0f %.0f %.0f\n", wmax[1]/1024, wmax[2]/1024, wmax[3]/1024, wmax[4]/1024
       printf "peak renderer RSS by quarter (MiB): %.0f %.0f %.0f %.0f\n", rmax[1]/1024, rmax[2]/1024, rmax[3]/1024, rmax[4]/1024
     }' "$work/samples"
