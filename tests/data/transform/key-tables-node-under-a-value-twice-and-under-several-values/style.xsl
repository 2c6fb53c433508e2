<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:key name='k' match='i' use='v | @g'/>
  <xsl:template match='/'>
    <xsl:for-each select='key("k", "x") | key("k", "b")'>
      <xsl:value-of select='@n'/>,</xsl:for-each>|<xsl:value-of select='count(key("k", "x"))'/>
  </xsl:template>
</xsl:stylesheet>
