<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:key name='k' match='i | j | @g' use='string(.)'/>
  <xsl:key name='t' match='v/text()' use='.'/>
  <xsl:template match='/'>
    <xsl:value-of select='count(key("k", "a"))'/>|<xsl:value-of select='count(key("t", "x"))'/>
  </xsl:template>
</xsl:stylesheet>
