#!/bin/sh
# Release check, run by hand (not part of ctest: each case needs several GB of memory and one of
# them a 2.2 GB file): strings longer than libxml2 and libxslt hold (INT_MAX bytes) end the
# transformation with a message and exit 1, where they used to give nothing, an empty string or a
# length of -1 and exit 0; string-length() counts past them.
#   1. concat($s, $s) of a string doubled 31 times (2 GiB): refused with concat()'s message
#   2. xsl:value-of select="." on the root of a 2.2 GB document: refused with xsl:value-of's
#   3. string-length() of that root: the exact count
# The cases run one after another, each under `ulimit -v` (default 12000000 KB), so that none can
# take the machine's memory; about 6.5 GB at the most, some 2 minutes in all.
# Usage: bench/long_strings.sh [CLI]     (CLI: build/cli/sulvana-cli)
# The work folder is under TMPDIR (default /tmp) and is removed afterwards unless KEEP=1.
set -eu
cli=${1:-build/cli/sulvana-cli}
limit=${LIMIT_KB:-12000000}
[ -x "$cli" ] || { echo "no $cli; build sulvana-cli first" >&2; exit 1; }
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
work=$(mktemp -d "${TMPDIR:-/tmp}/long-strings.XXXXXX")
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT

echo '<r/>' > "$work/small.xml"
{
    echo '<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">'
    echo '<xsl:output method="text"/><xsl:variable name="s0" select="'"'x'"'"/>'
    i=1
    while [ $i -le 31 ]; do
        echo "<xsl:variable name=\"s$i\" select=\"concat(\$s$((i - 1)), \$s$((i - 1)))\"/>"
        i=$((i + 1))
    done
    echo '<xsl:template match="/">[<xsl:value-of select="string-length($s30)"/>]'
    echo '[<xsl:value-of select="string-length($s31)"/>]</xsl:template></xsl:stylesheet>'
} > "$work/doubled.xsl"
for what in value-of length; do
    case $what in
        value-of) body='[<xsl:value-of select="."/>]' ;;
        # format-number: libxml2 writes a number of 1e9 or more with an exponent
        length) body='[<xsl:value-of select="format-number(string-length(), '"'0'"')"/>]' ;;
    esac
    printf '%s\n' '<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">' \
        "<xsl:output method=\"text\"/><xsl:template match=\"/\">$body</xsl:template></xsl:stylesheet>" \
        > "$work/$what.xsl"
done
# 22 pieces of text of 100 000 000 bytes between empty elements: 2.2e9 characters in the root.
# (libxml2 grows the string value of a node by exactly each piece: many small pieces would take
# it an hour of copying.)
python3 - "$work/large.xml" <<'EOF2'
import sys
piece = ("abcdefghij" * 10000000).encode()
with open(sys.argv[1], "wb") as f:
    f.write(b"<r>")
    for _ in range(22):
        f.write(piece + b"<b/>")
    f.write(b"</r>\n")
EOF2
echo "large.xml: $(stat -c %s "$work/large.xml") bytes"

failed=0
# check NAME SOURCE STYLESHEET EXIT TEXT: the run exits EXIT and its output or message holds TEXT.
check() {
    start=$(date +%s.%N)
    (ulimit -v "$limit" && cd "$work" && "$cli" transform "$2" "$3" > out 2> err) && status=0 || status=$?
    seconds=$(echo "$(date +%s.%N) - $start" | bc)
    echo "$1: exit $status after ${seconds} s: $(head -c 300 "$work/out") $(head -c 300 "$work/err")"
    if [ "$status" != "$4" ]; then
        echo "  FAIL: exit $status, not $4"; failed=1
    fi
    if ! grep -qF -- "$5" "$work/out" "$work/err"; then
        echo "  FAIL: no \"$5\""; failed=1
    fi
}
check "concat() past 2 GiB" small.xml doubled.xsl 1 \
    "concat(): the string would be 2147483648 bytes long"
check "xsl:value-of of a 2.2 GB root" large.xml value-of.xsl 1 \
    "xsl:value-of: the string would be 2200000000 bytes long"
check "string-length() of a 2.2 GB root" large.xml length.xsl 0 "[2200000000]"
[ "$failed" = 0 ] && echo "PASS" || { echo "FAILED"; exit 1; }
