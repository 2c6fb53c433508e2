<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:key name='k' match='i' use='no-such-function(@g)'/>
  <xsl:template match='/'>
    <xsl:value-of select='count(key("k", "b"))'/>
  </xsl:template>
</xsl:stylesheet>
