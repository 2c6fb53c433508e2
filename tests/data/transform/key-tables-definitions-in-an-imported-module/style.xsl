<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:import href='keys.xsl'/>
  <xsl:key name='k' match='j' use='@g'/>
  <xsl:template match='/'>
    <xsl:value-of select='count(key("m", "a"))'/>|<xsl:value-of select='count(key("k", "a"))'/>
  </xsl:template>
</xsl:stylesheet>
