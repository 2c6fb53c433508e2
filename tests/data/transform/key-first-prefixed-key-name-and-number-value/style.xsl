<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:key name='p:k' match='i' use='@g' xmlns:p='urn:p'/>
  <xsl:key name='n' match='i' use='string-length(@n)'/>
  <xsl:template match='/' xmlns:p='urn:p'>
    <xsl:value-of select='key("p:k", "b")[1]/@n'/>|<xsl:value-of select='key("n", 2)[1]/@n'/>
  </xsl:template>
</xsl:stylesheet>
