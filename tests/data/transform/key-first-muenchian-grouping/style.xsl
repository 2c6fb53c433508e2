<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:key name='k' match='i' use='@g'/>
  <xsl:template match='/'>
    <xsl:for-each select='//i[generate-id() = generate-id(key("k", @g)[1])]'>
      <xsl:sort select='@g'/>
      <xsl:value-of select='concat(@g, ":", @n, " ")'/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
