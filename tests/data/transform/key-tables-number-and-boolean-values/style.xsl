<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:key name='k' match='i' use='string-length(@n) + 0'/>
  <xsl:key name='b' match='i' use='@n &gt; 2'/>
  <xsl:template match='/'>
    <xsl:value-of select='count(key("k", 1))'/>|<xsl:for-each select='key("b", "true")'>
      <xsl:value-of select='@n'/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
