<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:key name='g' match='i' use='@g'/>
  <xsl:key name='k' match='j' use='key("g", @g)/@n'/>
  <xsl:template match='/'>
    <xsl:value-of select='count(key("k", "2"))'/>
  </xsl:template>
</xsl:stylesheet>
