<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:key name='k' match='j' use='@g'/>
  <xsl:key name='k' match='i' use='@g'/>
  <xsl:template match='/'>
    <xsl:for-each select='//*[@g] | //v'>
      <xsl:value-of select='concat(name(), "=")'/>
      <xsl:for-each select='key("k", string(@g))'>
        <xsl:value-of select='@n'/>,</xsl:for-each>;</xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
