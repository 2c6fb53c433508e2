<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:key name='t' match='xsl:template' use='@match'/>
  <xsl:template match='/'>
    <xsl:for-each select='document("")/*/xsl:template'>
      <xsl:value-of select='key("t", "/")[1]/@match'/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
