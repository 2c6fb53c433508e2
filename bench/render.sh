#!/usr/bin/env bash
# sulvana-cli render over a generated site of small documents that name their stylesheets, against
# the shell loop a user would write for xsltproc, each started as a user starts it. See
# "Benchmarks" in the README.
#
#   bench/render.sh [--files 1000] [--reps 5] [--seed N] [--data DIR] [--no-setup]
#
# Prints the median wall time of each, the ratios and whether both wrote the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

files=1000
reps=5
seed=2005
data=$root/build-bench/data
setup=1
while (($#)); do
  case $1 in
    --files) files=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --no-setup) setup=0; shift ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

((setup)) && bench/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULVANA_BUILD_APP=OFF >/dev/null
cmake --build build-bench --target sulvana-cli -j2 >/dev/null
cli=$root/build-bench/cli/sulvana-cli
data=$data/site-$files
python3 bench/gen.py "$data" --site "$files" --seed "$seed"
site=$data/site
cores=$(nproc)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=$work/results.tsv
: > "$results"
(cd "$site" && find pages -name '*.xml' | sort) > "$work/list"

# The loop as a user writes it: xsltproc takes the stylesheet the document's line names.
cat > "$work/loop.sh" <<'LOOP'
#!/usr/bin/env bash
cd "$1"
while read -r f; do
  xsltproc -o "$2/${f%.xml}.html" "$f" || exit 1
done < "$3"
LOOP
chmod +x "$work/loop.sh"

# measure TOOL OUT COMMAND...: one run into the empty folder OUT (its folders made beforehand for
# xsltproc, which does not make them), its seconds recorded.
measure() {
  local tool=$1 out=$2
  shift 2
  rm -rf "$out"
  if [[ $tool == xsltproc* ]]; then
    (cd "$site" && find pages -type d) | while read -r d; do mkdir -p "$out/$d"; done
  fi
  sync
  if ! /usr/bin/time -f '%e' -o "$work/time" "$@" > /dev/null 2> "$work/err"; then
    echo "  $tool failed: $(head -c 300 "$work/err")" >&2
    exit 1
  fi
  printf '%s\t%s\n' "$tool" "$(tail -n 1 "$work/time")" >> "$results"
}

echo "== $files documents, $reps runs each" >&2
for ((round = 0; round < reps; round++)); do
  measure "sulvana-cli render -j $cores" "$work/ours" "$cli" render "$site/pages" -o "$work/ours"
  measure "sulvana-cli render -j 1" "$work/ours1" "$cli" render "$site/pages" -o "$work/ours1" -j 1
  measure "xsltproc loop" "$work/theirs" "$work/loop.sh" "$site" "$work/theirs" "$work/list"
done

# Each of our outputs beside xsltproc's of the same document (which the loop names .html).
same=0
differ=0
while read -r f; do
  stem=${f#pages/}
  stem=${stem%.xml}
  ours=$(compgen -G "$work/ours/$stem.*" | head -n 1 || true)
  if [[ -n $ours ]] && cmp -s "$ours" "$work/theirs/pages/$stem.html"; then
    same=$((same + 1))
  else
    differ=$((differ + 1))
  fi
done < "$work/list"
if diff -r -q "$work/ours" "$work/ours1" > /dev/null; then same_j=yes; else same_j=NO; fi

echo
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $cores cores," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end; seed $seed"
awk -F'\t' '
  function median(list, n,    a, i, j, t) {
    split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { if (!($1 in count)) order[++keys] = $1; times[$1] = times[$1] " " $2; count[$1]++ }
  END {
    for (k = 1; k <= keys; k++) med[order[k]] = median(times[order[k]], count[order[k]])
    theirs = med["xsltproc loop"]
    printf "| %-28s | %9s | %18s | %11s | %4s |\n", "tool", "median s", "ours/xsltproc loop", "goal", "met"
    printf "|------------------------------|-----------|--------------------|-------------|------|\n"
    for (k = 1; k <= keys; k++) {
      t = order[k]; goal = t ~ /-j 1$/ ? 0.8 : (t ~ /^sulvana/ ? 0.3 : "")
      r = t ~ /^sulvana/ && theirs > 0 ? med[t] / theirs : ""
      printf "| %-28s | %9.2f | %18s | %11s | %4s |\n", t, med[t], r == "" ? "" : sprintf("%.3f", r),
        goal == "" ? "" : "at most " goal, r == "" ? "" : (r <= goal ? "yes" : "NO")
    }
  }' "$results"
echo
echo "outputs identical to xsltproc's: $same of $((same + differ)); -j $cores and -j 1 gave the same files: $same_j"
