<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:key name='k' match='i' use='@g'/>
  <xsl:template match='/'>
    <xsl:value-of select='key("k", //pick)[1]/@n'/>|<xsl:value-of select='count(key("k", //none)[1])'/>
  </xsl:template>
</xsl:stylesheet>
