#!/usr/bin/env bash
# The window's start-up under Xvfb, programs side by side: the medians of N starts of
#   start   start -> the window mapped (an X event)
#   open    `sulvana doc.xml` (100 KB, naming report.xsl in a stylesheet line) -> the rendered
#           page painted (the screen shows the page's background colour; looked at every 5 ms)
#   click   0.2 s after the window is mapped, a click on tab "XSL fail" -> the screen changes
#           (the window's answer to input while it starts; looked at every 5 ms)
# Each PROGRAM is a `sulvana` to compare (default: build/app/sulvana), started in turn, run by
# run, as a user starts it: nothing set in its environment but DISPLAY (and, as root, the
# sandbox variable the program would set itself).
#
#   bench/start.sh [--reps N] [--display :N] [--no-setup] [PROGRAM...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

reps=11
display=:97
setup=1
programs=()
while (($#)); do
  case $1 in
    --reps) reps=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --no-setup) setup=0; shift ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) programs+=("$(realpath "$1")"); shift ;;
  esac
done
((${#programs[@]})) || programs=("$root/build/app/sulvana")
if ((setup)); then
  scripts/install-deps.sh xvfb python3 libx11-6 xdotool >&2
fi

work=$(mktemp -d)
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.05
done

# The document and its stylesheet; the page's background is a colour nothing else draws.
python3 - "$work" <<'EOF'
import sys
folder = sys.argv[1]
rows = []
i = 0
while sum(map(len, rows)) < 100_000:
    i += 1
    rows.append(f"<row><name>Toode {i} \u00f5un</name><price>{i % 97},{i % 100:02d}</price></row>\n")
with open(f"{folder}/doc.xml", "w", encoding="utf-8") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<?xml-stylesheet type="text/xsl" href="report.xsl"?>\n<rows>\n' + "".join(rows) + "</rows>\n")
with open(f"{folder}/report.xsl", "w", encoding="utf-8") as f:
    f.write('''<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/">
    <html><head><title>Aruanne</title></head>
      <body style="background: #3a7d44; color: #ffffff">
        <table><xsl:for-each select="rows/row">
          <tr><td><xsl:value-of select="name"/></td><td><xsl:value-of select="price"/></td></tr>
        </xsl:for-each></table>
      </body></html>
  </xsl:template>
</xsl:stylesheet>
''')
EOF

env_of() { # the environment a user's session would give the program
  local vars=(DISPLAY="$display" HOME="$work" PATH=/usr/bin:/bin)
  [ "$(id -u)" -ne 0 ] || vars+=(QTWEBENGINE_DISABLE_SANDBOX=1)
  echo "${vars[@]}"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'; }

declare -A results
for ((r = 0; r < reps; r++)); do
  for p in "${programs[@]}"; do
    # shellcheck disable=SC2046
    s=$(cd "$work" && env -i $(env_of) python3 "$root/bench/xwatch.py" map "$p") || s=failed
    o=$(cd "$work" && env -i $(env_of) python3 "$root/bench/xwatch.py" colour 3a7d44 "$p" doc.xml) || o=failed
    c=$(cd "$work" && env -i $(env_of) python3 "$root/bench/xwatch.py" click 128 12 "$p") || c=failed
    results[$p,start]+="$s"$'\n'
    results[$p,click]+="$c"$'\n'
    results[$p,open]+="$o"$'\n'
  done
done

printf '%-50s %14s %14s %14s\n' "program ($reps runs, medians in s)" "start->mapped" "open->painted" "click->answer"
for p in "${programs[@]}"; do
  s=$(grep -v '^$' <<< "${results[$p,start]}" | grep -v failed | median)
  o=$(grep -v '^$' <<< "${results[$p,open]}" | grep -v failed | median)
  c=$(grep -v '^$' <<< "${results[$p,click]}" | grep -v failed | median)
  fs=$(grep -c failed <<< "${results[$p,start]}${results[$p,open]}${results[$p,click]}" || true)
  printf '%-50s %14s %14s %14s%s\n' "$p" "$s" "$o" "$c" "$( ((fs)) && echo "  ($fs runs failed)")"
done
