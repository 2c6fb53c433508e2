<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output encoding='ISO-8859-1'/>
  <xsl:template match='/'>
    <o>
      <xsl:value-of select='r'/>€</o>
  </xsl:template>
</xsl:stylesheet>
