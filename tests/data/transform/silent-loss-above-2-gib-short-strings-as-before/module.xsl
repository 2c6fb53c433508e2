<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="c">module[<xsl:value-of select="concat(name(), ':', string-length(name()))"/>]</xsl:template>
</xsl:stylesheet>
