<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:d='urn:d'>
  <xsl:output method='text'/>
  <xsl:key name='k' match='d:i' use='@g'/>
  <xsl:key name='u' match='i' use='@g'/>
  <xsl:template match='/'>
    <xsl:for-each select='//d:i[count(. | key("k", @g)[1]) = 1]'>
      <xsl:value-of select='@n'/>,</xsl:for-each>|<xsl:value-of select='key("u", "a")[1]/@n'/>|<xsl:value-of select='count(key("u", "b")[1])'/>
  </xsl:template>
</xsl:stylesheet>
