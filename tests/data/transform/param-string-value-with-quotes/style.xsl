<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:param name='who' select="'nobody'"/>
  <xsl:output method='text'/>
  <xsl:template match='/'>
    <xsl:value-of select='$who'/>
  </xsl:template>
</xsl:stylesheet>
