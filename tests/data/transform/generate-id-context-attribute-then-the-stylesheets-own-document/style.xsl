<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:template match='/'>
    <xsl:for-each select='r/@a'>
      <xsl:value-of select='generate-id()'/>
    </xsl:for-each>
    <xsl:value-of select='generate-id(document("")/*)'/>
  </xsl:template>
</xsl:stylesheet>
