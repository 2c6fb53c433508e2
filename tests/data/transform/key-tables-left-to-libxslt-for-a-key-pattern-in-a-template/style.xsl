<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:key name='k' match='i' use='@g'/>
  <xsl:template match='/'>
    <xsl:apply-templates select='//i'/>|<xsl:value-of select='count(key("k", "b"))'/>
  </xsl:template>
  <xsl:template match='i'>-</xsl:template>
  <xsl:template match="key('k', 'a')">
    <xsl:value-of select='@n'/>
  </xsl:template>
</xsl:stylesheet>
