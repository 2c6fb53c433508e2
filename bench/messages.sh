#!/usr/bin/env bash
# A stylesheet that says something for each of a million nodes (xsl:message), side by side with
# the same stylesheet with the xsl:message removed: sulvana-cli (its messages to a file), the
# window's page "Tulemus" (bench/window_bench, offscreen) and xsltproc for reference. Prints the
# medians of the seconds (wall; the window's own timing of page "Tulemus") and of the processor
# seconds (user + system, the whole program), the ratio flood/quiet of each, and whether the
# wall ratio is within 1.2. On a busy machine the processor seconds are the steadier figure.
#
#   bench/messages.sh [--nodes 1000000] [--reps 5] [--cli PATH] [--window-bench PATH]
#
# Without --cli / --window-bench a release build of its own is made in build-bench (as
# bench/run.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

nodes=1000000
reps=5
cli=
window_bench=
while (($#)); do
  case $1 in
    --nodes) nodes=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --cli) cli=$(realpath "$2"); shift 2 ;;
    --window-bench) window_bench=$(realpath "$2"); shift 2 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
if [ -z "$cli" ] || [ -z "$window_bench" ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULVANA_BUILD_APP=ON >/dev/null
  cmake --build build-bench --target sulvana-cli window_bench -j2 >/dev/null
  cli=${cli:-$root/build-bench/cli/sulvana-cli}
  window_bench=${window_bench:-$root/build-bench/bench/window_bench}
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/cwd"
python3 - "$work" "$nodes" <<'PY'
import sys
work, n = sys.argv[1], int(sys.argv[2])
with open(f"{work}/doc.xml", "w") as f:
    f.write("<items>\n")
    for i in range(n):
        f.write(f'<item id="{i}"><name>name {i}</name><price>{i % 1000}.{i % 100:02d}</price></item>\n')
    f.write("</items>\n")
# A report of every item; the flood also tells of each one as it goes.
report = """<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="text"/>
<xsl:template match="/"><xsl:apply-templates select="items/item"/></xsl:template>
<xsl:template match="item">%s<xsl:value-of select="@id"/>;<xsl:value-of select="name"/>;<xsl:value-of select="price * 2"/>
<xsl:text>&#10;</xsl:text></xsl:template>
</xsl:stylesheet>
"""
message = '<xsl:message>item <xsl:value-of select="@id"/>: <xsl:value-of select="name"/></xsl:message>'
open(f"{work}/flood.xsl", "w").write(report % message)
open(f"{work}/quiet.xsl", "w").write(report % "")
PY

results=$work/results.tsv
: > "$results"
# run TOOL SHEET COMMAND...: one run in the scratch folder, standard output and error to files;
# the seconds are /usr/bin/time's, or (window) what the command prints itself.
run() {
  local tool=$1 sheet=$2 secs
  shift 2
  (cd "$work/cwd" && /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" > "$work/out" 2> "$work/err") \
    || { echo "  $tool failed on $sheet: $(head -c 300 "$work/err")" >&2; return 0; }
  read -r secs user sys < "$work/time"
  if [[ $tool == window* ]]; then read -r secs < "$work/out"; fi
  printf '%s\t%s\t%s\t%s\n' "$tool" "$sheet" "$secs" "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" >> "$results"
  if [[ $sheet == flood && $rep == 0 ]]; then
    echo "  $tool, flood: $(wc -l < "$work/err") lines on standard error" >&2
  fi
  return 0
}

# Quiet and flood take turns within each round. How long a run takes depends on the state of
# the kernel's memory, which drifts over a long series (the page cache fills; slow runs spend
# their extra time zeroing fresh pages), so a series of one after a series of the other would
# compare two states of the machine rather than the two stylesheets.
echo "== $nodes items, $reps runs each" >&2
for ((rep = 0; rep < reps; rep++)); do
  for sheet in quiet flood; do
    run sulvana-cli "$sheet" "$cli" transform "$work/doc.xml" "$work/$sheet.xsl"
    run xsltproc "$sheet" xsltproc "$work/$sheet.xsl" "$work/doc.xml"
    QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
      run "window: page Tulemus" "$sheet" "$window_bench" transform "$work/doc.xml" "$work/$sheet.xsl"
  done
done

echo
echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
awk -F'\t' '
  function median(list, n,    a, i, j, t) {
    split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { key = $1 SUBSEP $2; if (!($1 in seen)) { seen[$1] = 1; order[++tools] = $1 }
    times[key] = times[key] " " $3; cpu[key] = cpu[key] " " $4; count[key]++ }
  END {
    printf "| %-22s | %8s | %8s | %11s | %10s | %10s | %9s | %-11s |\n", "program", "quiet s", "flood s", \
      "flood/quiet", "quiet cpu", "flood cpu", "cpu ratio", "within 1.2"
    printf "|------------------------|----------|----------|-------------|------------|------------|-----------|-------------|\n"
    for (t = 1; t <= tools; t++) {
      q = order[t] SUBSEP "quiet"; f = order[t] SUBSEP "flood"
      if (!(q in count) || !(f in count)) continue
      mq = median(times[q], count[q]); mf = median(times[f], count[f])
      r = mq > 0 ? mf / mq : 0
      cq = median(cpu[q], count[q]); cf = median(cpu[f], count[f])
      goal = order[t] == "xsltproc" ? "(reference)" : (r <= 1.2 ? "yes" : "NO")
      rc = cq > 0 ? cf / cq : 0
      printf "| %-22s | %8.2f | %8.2f | %11.2f | %10.2f | %10.2f | %9.2f | %-11s |\n", order[t], mq, mf, r, cq, cf, rc, goal
    }
  }' "$results"
