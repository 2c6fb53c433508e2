<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:key name='k' match='i' use='concat(@g, ":", generate-id())'/>
  <xsl:key name='p' match='i' use='generate-id(..)'/>
  <xsl:template match='/'>
    <xsl:value-of select='generate-id(//i[3])'/>|<xsl:value-of select='count(key("p", generate-id(r)))'/>|<xsl:for-each select='//i'>
      <xsl:value-of select='concat(generate-id(), "=", key("k", concat(@g, ":", generate-id()))/@n, " ")'/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
