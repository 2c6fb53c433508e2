<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:key name='p:k' match='q:e' use='@g' xmlns:p='urn:p' xmlns:q='urn:q'/>
  <xsl:key name='k' match='i' use='@g'/>
  <xsl:template match='/' xmlns:p='urn:p'>
    <xsl:value-of select='key("p:k", "a")/@n'/>
  </xsl:template>
</xsl:stylesheet>
