<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:key name='k' match='i' use='@g'/>
  <xsl:variable name='t'>
    <i g='x' n='t1'/>
    <i g='x' n='t2'/>
  </xsl:variable>
  <xsl:template match='/' xmlns:exsl='http://exslt.org/common'>
    <xsl:for-each select='exsl:node-set($t)/i'>
      <xsl:value-of select='key("k", @g)[1]/@n'/>
    </xsl:for-each>|<xsl:value-of select='key("k", "b")[1]/@n'/>
  </xsl:template>
</xsl:stylesheet>
