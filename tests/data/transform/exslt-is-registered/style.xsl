<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:str='http://exslt.org/strings'>
  <xsl:output method='text'/>
  <xsl:template match='/'>
    <xsl:value-of select="str:padding(3, '-')"/>
  </xsl:template>
</xsl:stylesheet>
