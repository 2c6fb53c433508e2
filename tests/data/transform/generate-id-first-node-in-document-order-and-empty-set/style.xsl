<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:template match='/'>
    <xsl:value-of select='concat(generate-id(//b | r), generate-id(/r), generate-id(/nothing), ".")'/>
  </xsl:template>
</xsl:stylesheet>
