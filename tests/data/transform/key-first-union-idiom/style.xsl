<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:key name='k' match='i' use='@g'/>
  <xsl:template match='/'>
    <xsl:for-each select='//i[count(. | key("k", @g)[1]) = 1]'>
      <xsl:value-of select='@n'/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
