<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:variable name='s' select='"text"'/>
  <xsl:template match='/'>
    <xsl:message>first</xsl:message>
    <xsl:message>before <xsl:value-of select='r/n'/> <xsl:value-of select='$s/x'/> after <xsl:value-of select='r/n'/>
    </xsl:message>
    <xsl:message>never</xsl:message>
  </xsl:template>
</xsl:stylesheet>
