#!/usr/bin/env bash
# Takes rendered-page.png, the AppStream screenshot: the window opened from the command line on
# hinnakiri.xml, which names its stylesheet, so that it shows page "Vaata tulemust HTMLina".
# Usage: packaging/screenshots/take.sh [SULVANA]   (default: build/app/sulvana)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../../build/app/sulvana}")
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r -t 30 display <&3
export DISPLAY=:$display
cd "$here"
# As root the browser needs its sandbox off; an ordinary user keeps it.
env_sandbox=()
[ "$(id -u)" -ne 0 ] || env_sandbox=(QTWEBENGINE_DISABLE_SANDBOX=1)
env "${env_sandbox[@]}" "$program" hinnakiri.xml >/dev/null 2>&1 &
app=$!
trap 'kill $app $xvfb 2>/dev/null || true' EXIT
win=
for _ in $(seq 1 120); do
  win=$(xdotool search --onlyvisible --name '^Sulvana :: IT Virelant 2005$' 2>/dev/null | head -n 1) || true
  [ -z "$win" ] || break
  sleep 0.25
done
[ -n "$win" ] || { echo "take.sh: the window did not open" >&2; exit 1; }
xdotool windowsize "$win" 900 560
sleep 5 # the page is drawn again at the new size
import -window "$win" rendered-page.png
echo "$here/rendered-page.png"
