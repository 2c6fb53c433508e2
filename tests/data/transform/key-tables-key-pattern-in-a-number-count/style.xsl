<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:key name='k' match='i' use='@g'/>
  <xsl:template match='/'>
    <xsl:for-each select='//i'>
      <xsl:number level='any' count="key('k', 'a')"/>,</xsl:for-each>|<xsl:value-of select='count(key("k", "a"))'/>
  </xsl:template>
</xsl:stylesheet>
