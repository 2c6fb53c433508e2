#!/usr/bin/env bash
# Writes the expected outputs of tst_core_docbook with xsltproc (run once; needs docbook-xsl and
# xsltproc). The book is given to xsltproc without its white-space-only text, as our parse reads
# it, and the output is asked for in UTF-8, as ours always is.
set -euo pipefail
cd "$(dirname "$0")"
docbook=/usr/share/xml/docbook/stylesheet/docbook-xsl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/strip.xsl" <<'XSL'
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:strip-space elements="*"/>
  <xsl:template match="@*|node()"><xsl:copy><xsl:apply-templates select="@*|node()"/></xsl:copy></xsl:template>
</xsl:stylesheet>
XSL
xsltproc --nonet -o "$work/book.xml" "$work/strip.xsl" book.xml
for suite in html fo; do
  cat > "$work/$suite.xsl" <<XSL
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="$docbook/$suite/docbook.xsl"/>
  <xsl:output encoding="UTF-8"/>
</xsl:stylesheet>
XSL
  xsltproc --nonet -o "book.$suite.expected" "$work/$suite.xsl" "$work/book.xml"
done
