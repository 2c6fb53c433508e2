<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:key name='c' match='i' use='current()/@n'/>
  <xsl:key name='p' match='i' use='concat(position(), last())'/>
  <xsl:template match='/'>
    <xsl:for-each select='r/i'>
      <xsl:sort select='@n' order='descending'/>
      <xsl:value-of select='concat(key("c", @n)[1]/@g, count(key("p", "11")), position())'/>,</xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
