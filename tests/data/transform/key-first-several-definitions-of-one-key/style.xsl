<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:key name='k' match='j' use='@g'/>
  <xsl:key name='k' match='i' use='@g'/>
  <xsl:template match='/'>
    <xsl:for-each select='//*[@g]'>
      <xsl:value-of select='key("k", @g)[1]/@n'/>,</xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
