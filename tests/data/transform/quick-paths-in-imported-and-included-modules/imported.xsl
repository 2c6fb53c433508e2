<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:template name='groups'>
    <xsl:for-each select='//i[generate-id() = generate-id(key("k", @g)[1])]'>
      <xsl:value-of select='concat(@g, key("k", @g)[1]/@n)'/>,</xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
