<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:import href="module.xsl"/>
<xsl:output method="xml" omit-xml-declaration="yes"/>
<xsl:variable name="joined" select="concat('a', 1.5, /r/b, true(), /r/none, 'ü€🙂')"/>
<xsl:template match="/">
<out>
<v><xsl:value-of select="$joined"/></v>
<n><xsl:value-of select="string-length($joined)"/></n>
<each><xsl:for-each select="r/b"><xsl:value-of select="concat(string-length(), '/', string-length(@n), ' ')"/></xsl:for-each></each>
<empty><xsl:value-of select="string-length(/r/none)"/>,<xsl:value-of select="string-length('')"/>,<xsl:value-of select="concat('', '')"/>|<xsl:value-of select="/r/none"/>|</empty>
<raw><xsl:value-of select="/r/b" disable-output-escaping="yes"/></raw>
<attr a="{concat('p', string-length(/r/b[2]))}"><xsl:attribute name="b"><xsl:value-of select="concat(/r/b[1], '&lt;')"/></xsl:attribute></attr>
<number><xsl:value-of select="string-length(12345) + string-length(concat(1, 2, 3))"/></number>
<xsl:apply-templates select="r/c"/>
</out>
</xsl:template>
</xsl:stylesheet>
