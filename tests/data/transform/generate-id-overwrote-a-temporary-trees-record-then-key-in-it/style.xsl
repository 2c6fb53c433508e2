<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:exsl='http://exslt.org/common'>
  <xsl:output method='text'/>
  <xsl:key name='k' match='i' use='@g'/>
  <xsl:variable name='t'>
    <i g='x' n='t1'/>
    <i g='x' n='t2'/>
  </xsl:variable>
  <xsl:template match='/'>
    <xsl:value-of select='generate-id(exsl:node-set($t))'/>|<xsl:for-each select='exsl:node-set($t)/i'>
      <xsl:value-of select='key("k", @g)[1]/@n'/>
    </xsl:for-each>|<xsl:value-of select='generate-id(exsl:node-set($t))'/>
  </xsl:template>
</xsl:stylesheet>
