#!/usr/bin/env bash
# Runs sulvana-cli's heavy commands under address-space limits (ulimit -v) and prints how each
# run ended: its exit status and message, or the signal that ended it. Running out of memory must
# end in "Out of memory" and status 1, never in a signal.
#
#   scripts/oom-sweep.sh [--cli PATH] [--size MB] [--limits "150 200 ..."] [--data DIR]
#
# Defaults: build/cli/sulvana-cli, a 20 MB document from bench/gen.py, limits 150-1000 MB.
# Exits 1 when any run ended in a signal. tests/CMakeLists.txt runs a short version.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
cli=$here/build/cli/sulvana-cli
size=20
limits="150 200 250 300 350 400 450 500 600 700 800 1000"
data=
while [ $# -gt 0 ]; do
  case $1 in
    --cli) cli=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --limits) limits=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "$data" ] || data=$work/data
mkdir -p "$data"
python3 "$here/bench/gen.py" "$data" "$size" >/dev/null || exit 2
doc=$data/doc-$size.xml

# job name, then the command's arguments
jobs=("show|show $doc"
      "transform identity|transform $doc $data/identity.xsl"
      "transform grouping|transform $doc $data/report.xsl"
      "tree|tree $doc")

signals=0
printf '%-8s %-20s %s\n' "limit" "job" "outcome"
for limit in $limits; do
  for job in "${jobs[@]}"; do
    name=${job%%|*}
    read -r -a args <<<"${job#*|}"
    # In a shell of its own, whose report of a signal goes nowhere; in the work folder, where
    # tree writes XMLTree.log.
    status=$(bash -c 'cd "$1" && ulimit -v "$2" && shift 2 && "$@" >/dev/null 2>"$0"; echo $?' \
      "$work/err" "$work" $((limit * 1024)) "$cli" "${args[@]}" 2>/dev/null || true)
    # The program's message, without what libxml2 and mimalloc may write before it.
    message=$(grep -v -e '^mimalloc:' -e '^error : ' "$work/err" | head -n 1)
    if [ $status -gt 128 ]; then
      outcome="signal $(kill -l $((status - 128)))"
      signals=$((signals + 1))
    else
      outcome="exit $status${message:+: $message}"
    fi
    printf '%-8s %-20s %s\n' "${limit} MB" "$name" "$outcome"
  done
done
echo "runs ending in a signal: $signals"
[ $signals -eq 0 ]
