<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:template match='/'>
    <xsl:message xml:space='preserve'> <xsl:value-of select='r/n'/> <xsl:value-of select='r/n'/> </xsl:message>
    <xsl:for-each select='r/n'>
      <xsl:message xml:space='preserve'>	</xsl:message>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
