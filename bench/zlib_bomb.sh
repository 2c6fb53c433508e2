#!/bin/sh
# Release check, run by hand (not part of ctest: it writes gigabytes): a packed file of about
# 11 MB whose zlib stream inflates to GIB GiB of zeros (default 8), deflate's own limit of about
# 1032 to 1. `sulvana-cli unpack` and `sulvana-cli show --packed` must both refuse it with the
# bound's message (or, on a disk with less room than the bomb, the reserve's), exit 1, leave an
# older unpacked copy as it was and no new file beside it.
# Usage: bench/zlib_bomb.sh [GIB] [CLI]     (CLI: build/cli/sulvana-cli)
# The work folder is under TMPDIR (default /tmp); it needs the free space of the bound, about
# 0.94 x GIB GiB, for the time of a run, and is removed afterwards unless KEEP=1.
set -eu
gib=${1:-8}
cli=${2:-build/cli/sulvana-cli}
[ -x "$cli" ] || { echo "no $cli; build sulvana-cli first" >&2; exit 1; }
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
work=$(mktemp -d "${TMPDIR:-/tmp}/zlib-bomb.XXXXXX")
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT

python3 - "$work/bomb.xml" "$gib" <<'EOF'
import base64, sys, zlib
path, gib = sys.argv[1], int(sys.argv[2])
z = zlib.compressobj(9)
chunk = bytes(1 << 20)
stream = b"".join(z.compress(chunk) for _ in range(gib << 10)) + z.flush()
text = base64.b64encode(stream)
with open(path, "wb") as f:
    f.write(b'<?xml version="1.0"?>\r\n<CompressedData>')
    for i in range(0, len(text), 76):
        f.write(text[i:i + 76] + b"\r\n")
    f.write(b"</CompressedData>\r\n")
print(f"zlib stream {len(stream)} bytes for {gib} GiB (ratio {(gib << 30) / len(stream):.0f})")
EOF
echo "packed file $(stat -c %s "$work/bomb.xml") bytes; free on its disk $(df -Pk "$work" | awk 'NR == 2 { print int($4 / 1024) }') MiB"

older="an older unpacked copy"
failed=0
for command in "unpack" "show --packed"; do
    printf '%s' "$older" > "$work/bomb.xmlt"
    start=$(date +%s.%N)
    # shellcheck disable=SC2086 # the command's words
    (cd "$work" && "$cli" $command bomb.xml > out 2> err) && status=0 || status=$?
    seconds=$(echo "$(date +%s.%N) - $start" | bc)
    message=$(cat "$work/err")
    echo "sulvana-cli $command: exit $status after ${seconds} s: $message"
    left=$(find "$work" -maxdepth 1 -name '.bomb.xmlt.unpack-*' | wc -l)
    if [ "$status" != 1 ]; then
        echo "  FAIL: exit $status, not 1"; failed=1
    fi
    case $message in
        *"The unpacked data would exceed"* | *"Unpacking would leave less than"*) ;;
        *) echo "  FAIL: not the bound's message"; failed=1 ;;
    esac
    if [ "$(cat "$work/bomb.xmlt")" != "$older" ]; then
        echo "  FAIL: the older copy was changed"; failed=1
    fi
    if [ "$left" != 0 ]; then
        echo "  FAIL: the new file was left beside it"; failed=1
    fi
done
[ "$failed" = 0 ] && echo "PASS" || { echo "FAILED"; exit 1; }
