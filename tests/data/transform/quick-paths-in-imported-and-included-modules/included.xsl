<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:template name='deep'>
    <xsl:value-of select='count(//i[@g = "b"])'/>
    <xsl:message>
      <xsl:value-of select='count(//i)'/> in all</xsl:message>
  </xsl:template>
</xsl:stylesheet>
