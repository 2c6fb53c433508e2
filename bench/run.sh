#!/usr/bin/env bash
# Runs sulvana-cli side by side with the standard tools on a generated workload and prints a
# table of medians, ratios and peak memory. See "Benchmarks" in the README.
#
#   bench/run.sh [--sizes 1,20,100] [--reps 5,3,1]
#                [--jobs show,identity,report,tree,unpack,window,docbook] [--limit SECONDS]
#                [--seed N] [--data DIR] [--window-bench PATH] [--no-setup]
#
# --no-setup skips installing the tools compared with (bench/setup.sh). The window job
# drives the window's own commands offscreen (bench/window_bench.cpp); it builds the window,
# unless --window-bench names a window_bench built already (e.g. build/bench/window_bench).
#
# --reps gives the repetitions per size, in the order of --sizes (the last value repeats).
# --limit stops a run that takes longer (default 300 s); the table then shows the limit and
# marks the tool "(stopped)".
#
# A 1 GB tier is --sizes 1000 (or --sizes 100,1000 for the per-megabyte goals); it needs a machine
# of 24 GB: the generator writes the document once, and a tool that outgrows the memory is shown
# as killed where the kernel ends it.
#
# The docbook job transforms a generated DocBook book of 1 and 5 MB (whatever --sizes says;
# 3 runs and 1) with DocBook XSL's xhtml/docbook.xsl, sulvana-cli started with nothing in its
# environment that a user would not have.
#
# The plain job (not in the default list) adds to identity, report and docbook the transformation
# on the xml layer with the quick paths of xml/fastpaths and without them (bench/transform_bench),
# and notes whether both gave the same bytes.
set -euo pipefail
# Every program runs as its user starts it: no allocator or loader variable is set here.
cd "$(dirname "$0")/.."
root=$PWD

sizes=1,20,100
reps=5,3,1
jobs=show,identity,report,tree,unpack,window,docbook
seed=2005
limit=300
data=$root/build-bench/data
setup=1
window_bench=
while (($#)); do
  case $1 in
    --sizes) sizes=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --limit) limit=$2; shift 2 ;;
    --window-bench) window_bench=$(realpath "$2"); shift 2 ;;
    --data) data=$2; shift 2 ;;
    --no-setup) setup=0; shift ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
IFS=, read -r -a size_list <<< "$sizes"
IFS=, read -r -a rep_list <<< "$reps"
IFS=, read -r -a job_list <<< "$jobs"

if ((setup)); then
  bench/setup.sh
fi
has_job() { [[ ",$jobs," == *",$1,"* ]]; }

# A release build of its own, so that the benchmark never measures a debug build.
targets=(sulvana-cli)
has_job plain && targets+=(transform_bench)
transform_bench=$root/build-bench/bench/transform_bench
app=OFF
if has_job window && [ -z "$window_bench" ]; then
  app=ON
  targets+=(window_bench)
  window_bench=$root/build-bench/bench/window_bench
fi
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULVANA_BUILD_APP=$app >/dev/null
cmake --build build-bench --target "${targets[@]}" -j2 >/dev/null
cli=$root/build-bench/cli/sulvana-cli
saxon_jar=/usr/share/java/Saxon-HE.jar
python3 bench/gen.py "$data" --seed "$seed" "${size_list[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=$work/results.tsv
: > "$results"

# Each job runs its tools in rounds, one run of each per round: on a virtual machine the cost of
# fresh memory drifts over a long series, and a tool whose runs all came late would pay for it.
# A tool that failed, was stopped or was killed once is not run again for that job and size.
declare -A gave_up=()

# measure JOB SIZE TOOL OUTFILE COMMAND...: runs the command once in the scratch folder, output
# to OUTFILE, and records its seconds and peak RSS (KB). A run stopped at the limit is recorded
# at the limit.
measure() {
  local job=$1 size=$2 tool=$3 out=$4
  shift 4
  local line status
  [[ -z ${gave_up["$job $size $tool"]:-} ]] || return 0
  status=0
  (cd "$work/cwd" && timeout "$limit" /usr/bin/time -f '%e %M' -o "$work/time" "$@" > "$out" 2> "$work/err") || status=$?
  # What a run that did not finish wrote is no output to compare.
  if ((status != 0)) && [[ $out != /dev/null ]]; then rm -f "$out"; fi
  if ((status == 124)); then
    echo "  $tool stopped after $limit s on $job $size MB" >&2
    printf '%s\t%s\t%s (stopped)\t%s 0\n' "$job" "$size" "$tool" "$limit" >> "$results"
    gave_up["$job $size $tool"]=1
    return 0
  elif ((status > 128)) && grep -q 'terminated by signal' "$work/time"; then
    # The kernel's out-of-memory killer ends a tool that outgrows the machine: shown with the
    # time and memory it had reached.
    echo "  $tool ended by signal $((status - 128)) on $job $size MB" >&2
    printf '%s\t%s\t%s (killed, signal %s)\t%s\n' "$job" "$size" "$tool" "$((status - 128))" \
      "$(tail -n 1 "$work/time")" >> "$results"
    gave_up["$job $size $tool"]=1
    return 0
  elif ((status != 0)); then
    echo "  $tool failed on $job $size MB: $(head -c 300 "$work/err")" >&2
    gave_up["$job $size $tool"]=1
    return 0
  fi
  read -r line < "$work/time"
  printf '%s\t%s\t%s\t%s\n' "$job" "$size" "$tool" "$line" >> "$results"
}

# measure_inner JOB SIZE TOOL COMMAND...: as measure, but the seconds are the ones the
# command prints itself (the window bench leaves out the window's start-up).
measure_inner() {
  local job=$1 size=$2 tool=$3
  shift 3
  local secs peak
  [[ -z ${gave_up["$job $size $tool"]:-} ]] || return 0
  # A user without a display starts the window this way: the offscreen platform, and
  # Chromium's sandbox off (it refuses to run as root; the window turns it off itself then).
  if ! (cd "$work/cwd" && QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
        timeout "$limit" /usr/bin/time -f '%e %M' -o "$work/time" "$@" > "$work/inner" 2> "$work/err"); then
    echo "  $tool failed on $job $size MB: $(head -c 300 "$work/err")" >&2
    gave_up["$job $size $tool"]=1
    return 0
  fi
  read -r secs < "$work/inner"
  read -r _ peak < "$work/time"
  printf '%s\t%s\t%s\t%s %s\n' "$job" "$size" "$tool" "$secs" "$peak" >> "$results"
}

same() { # same OURS THEIRS: whether two outputs are equal, for the notes under the table
  if [[ ! -e $1 || ! -e $2 ]]; then echo "not compared (a tool did not finish)"
  elif cmp -s "$1" "$2"; then echo yes; else echo NO; fi
}

# plain_pair JOB SIZE SOURCE STYLESHEET: with the plain job, the xml layer's transformation with
# the quick paths and without them; plain_note notes whether they gave the same bytes.
plain_pair() {
  has_job plain || return 0
  measure "$1" "$2" "xml layer, quick paths" "$work/quick" "$transform_bench" "$3" "$4"
  measure "$1" "$2" "xml layer, quick paths off" "$work/plain" "$transform_bench" --plain "$3" "$4"
}
plain_note() {
  has_job plain || return 0
  notes+=("$1 $2 MB: the quick paths change no byte: $(same "$work/quick" "$work/plain")")
  rm -f "$work/quick" "$work/plain"
}

mkdir -p "$work/cwd"
notes=()
for idx in "${!size_list[@]}"; do
  s=${size_list[$idx]}
  n=${rep_list[$idx]:-${rep_list[-1]}}
  doc=$data/doc-$s.xml
  echo "== $s MB ($n runs each)" >&2
  if has_job show; then
    for ((round = 0; round < n; round++)); do
      measure show "$s" sulvana-cli "$work/ours" "$cli" show "$doc"
      has_job window && measure_inner show "$s" "window: load into mXML" "$window_bench" load "$doc"
      measure show "$s" "xmllint --format" /dev/null xmllint --format "$doc"
    done
  fi
  for sheet in identity report; do
    has_job "$sheet" || continue
    xsl=$data/$sheet.xsl
    for ((round = 0; round < n; round++)); do
      measure "$sheet" "$s" sulvana-cli "$work/ours" "$cli" transform "$doc" "$xsl"
      measure "$sheet" "$s" xsltproc "$work/theirs" xsltproc "$xsl" "$doc"
      has_job window && measure_inner "$sheet" "$s" "window: page Tulemus" "$window_bench" transform "$doc" "$xsl"
      measure "$sheet" "$s" Xalan-C /dev/null Xalan "$doc" "$xsl"
      measure "$sheet" "$s" Saxon-HE /dev/null java -cp "$saxon_jar" net.sf.saxon.Transform -s:"$doc" -xsl:"$xsl"
      plain_pair "$sheet" "$s" "$doc" "$xsl"
    done
    [ "$sheet" = report ] && notes+=("report $s MB: output identical to xsltproc: $(same "$work/ours" "$work/theirs")")
    plain_note "$sheet" "$s"
  done
  if has_job tree; then
    for ((round = 0; round < n; round++)); do
      if "$cli" --help | grep -q '^  tree'; then
        measure tree "$s" sulvana-cli /dev/null "$cli" tree "$doc"
      fi
      has_job window && measure_inner tree "$s" "window: page XML puu" "$window_bench" tree "$doc"
      measure tree "$s" "xmllint --noout" /dev/null xmllint --noout "$doc"
    done
  fi
  if has_job unpack; then
    cp "$data/doc-$s.packed.xml" "$work/packed.xml"
    for ((round = 0; round < n; round++)); do
      measure unpack "$s" sulvana-cli /dev/null "$cli" unpack "$work/packed.xml"
      measure unpack "$s" "base64 -d | zlib-flate" "$work/theirs" \
        bash -c 'base64 -d "$1" | zlib-flate -uncompress' _ "$data/doc-$s.b64"
    done
    if [ -f "$work/packed.xmlt" ]; then
      notes+=("unpack $s MB: unpacked file identical to the pipeline's: $(same "$work/packed.xmlt" "$work/theirs")")
    fi
    rm -f "$work/packed.xml" "$work/packed.xmlt" "$work/cwd/temp.zlb"
  fi
  rm -f "$work/ours" "$work/theirs"
done

if has_job docbook; then
  docbook_xsl=/usr/share/xml/docbook/stylesheet/docbook-xsl/xhtml/docbook.xsl
  python3 bench/gen.py "$data" --seed "$seed" --docbook 1 5
  for s in 1 5; do
    n=$((s == 1 ? 3 : 1))
    book=$data/book-$s.xml
    echo "== DocBook $s MB ($n runs each)" >&2
    for ((round = 0; round < n; round++)); do
      measure docbook "$s" sulvana-cli "$work/ours" "$cli" transform "$book" "$docbook_xsl"
      measure docbook "$s" xsltproc "$work/theirs" xsltproc "$docbook_xsl" "$book"
      measure docbook "$s" Saxon-HE /dev/null java -cp "$saxon_jar" net.sf.saxon.Transform -s:"$book" -xsl:"$docbook_xsl"
      plain_pair docbook "$s" "$book" "$docbook_xsl"
    done
    plain_note docbook "$s"
    # xsltproc keeps the book's white-space-only text, which our parse drops.
    if cmp -s <(tr -d ' \t\r\n' < "$work/ours") <(tr -d ' \t\r\n' < "$work/theirs"); then same_text=yes; else same_text=NO; fi
    notes+=("docbook $s MB: output identical to xsltproc, white space aside: $same_text")
    rm -f "$work/ours" "$work/theirs"
  done
fi

# Medians and peaks per (job, size, tool); the ratio is ours divided by theirs (below 1: ours
# is faster).
echo
echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end; seed $seed"
awk -F'\t' '
  function median(list, n,    a, i, j, t) {
    split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  {
    key = $1 SUBSEP $2 SUBSEP $3
    if (!(key in count)) { order[++keys] = key }
    split($4, tm, " ")
    times[key] = times[key] " " tm[1]; count[key]++
    if (tm[2] > peak[key]) peak[key] = tm[2]
  }
  END {
    printf "| %-9s | %7s | %-30s | %9s | %8s | %12s |\n", "job", "size", "tool", "median s", "peak MB", "ours/theirs"
    printf "|-----------|---------|--------------------------------|-----------|----------|--------------|\n"
    for (k = 1; k <= keys; k++) {
      split(order[k], p, SUBSEP)
      m = median(times[order[k]], count[order[k]])
      med[order[k]] = m
      ours = p[1] SUBSEP p[2] SUBSEP "sulvana-cli"
      ratio = (p[3] == "sulvana-cli" || p[3] ~ /^window/ || p[3] ~ /\(/ || !(ours in med)) ? "" : (m > 0 ? sprintf("%.2f", med[ours] / m) : "-")
      printf "| %-9s | %4s MB | %-30s | %9.2f | %8.0f | %12s |\n", p[1], p[2], p[3], m, peak[order[k]] / 1024, ratio
      if (!(p[2] in seenSize)) { seenSize[p[2]] = 1; sizeOrder[++nsizes] = p[2] }
    }
    # The goals, each a ratio of two medians (or, for "peak", of two peaks) of this run, at 20 MB
    # to 100 MB unless the goal names its size: job#ours#theirs#at most#time|peak[#size]. The
    # window rows hold for both stylesheets.
    print ""
    print "| goal | size | ratio | met |"
    print "|------|------|-------|-----|"
    n = split("show#sulvana-cli#xmllint --format#1.0#time;" \
              "identity#sulvana-cli#xsltproc#0.8#time;identity#sulvana-cli#Saxon-HE#1.0#time;" \
              "report#sulvana-cli#Saxon-HE#1.0#time;" \
              "tree#sulvana-cli#xmllint --noout#1.2#time;" \
              "unpack#sulvana-cli#base64 -d | zlib-flate#1.0#time;" \
              "identity#window: page Tulemus#sulvana-cli#1.3#time;identity#window: page Tulemus#sulvana-cli#1.5#peak;" \
              "report#window: page Tulemus#sulvana-cli#1.3#time;report#window: page Tulemus#sulvana-cli#1.5#peak;" \
              "show#window: load into mXML#sulvana-cli#1.2#time;" \
              "tree#window: page XML puu#xmllint --noout#2.5#time;docbook#sulvana-cli#Saxon-HE#1.5#time;" \
              "docbook#sulvana-cli#Saxon-HE#0.5#time#5;" \
              "report#sulvana-cli#Saxon-HE#1.0#time#1000;identity#sulvana-cli#Saxon-HE#0.8#time#1000;" \
              "show#sulvana-cli#xmllint --format#0.6#time#1000;tree#sulvana-cli#xmllint --noout#0.6#time#1000", goals, ";")
    for (g = 1; g <= n; g++) {
      split(goals[g], q, "#")
      for (z = 1; z <= nsizes; z++) {
        sz = sizeOrder[z]
        if (q[6] != "" ? sz != q[6] : q[1] != "docbook" && (sz + 0 < 20 || sz + 0 >= 1000)) continue
        a = q[1] SUBSEP sz SUBSEP q[2]; b = q[1] SUBSEP sz SUBSEP q[3]
        if (!(a in med) || !(b in med)) continue
        x = q[5] == "peak" ? peak[a] : med[a]
        y = q[5] == "peak" ? peak[b] : med[b]
        if (y <= 0) continue
        r = x / y
        printf "| %s: %s / %s%s at most %s | %s MB | %.2f | %s |\n", q[1], q[2], q[3], q[5] == "peak" ? " (peak memory)" : "", q[4], sz, r, r <= q[4] + 0 ? "yes" : "NO"
      }
    }
    # Growth: time per megabyte at 1000 MB against 100 MB (at most 1.2), and the DocBook book of
    # 5 MB against 1 MB (at most 6 times the time for 5 times the book).
    n = split("show;identity;report;tree;docbook", jobs, ";")
    for (g = 1; g <= n; g++) {
      small = jobs[g] == "docbook" ? 1 : 100; large = jobs[g] == "docbook" ? 5 : 1000
      limit = jobs[g] == "docbook" ? 6 : 1.2
      a = jobs[g] SUBSEP large SUBSEP "sulvana-cli"; b = jobs[g] SUBSEP small SUBSEP "sulvana-cli"
      if (!(a in med) || !(b in med) || med[b] <= 0) continue
      r = jobs[g] == "docbook" ? med[a] / med[b] : (med[a] / large) / (med[b] / small)
      printf "| %s: sulvana-cli %s at most %s | %s / %s MB | %.2f | %s |\n", jobs[g], jobs[g] == "docbook" ? "time, 5 times the book," : "time per MB", limit, large, small, r, r <= limit ? "yes" : "NO"
    }
  }' "$results"
echo
for note in "${notes[@]}"; do echo "$note"; done
