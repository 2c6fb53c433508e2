<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:key name='k' match='i' use='@g'/>
  <xsl:variable name='t'>
    <i g='x' n='t1'/>
  </xsl:variable>
  <xsl:template match='/' xmlns:exsl='http://exslt.org/common'>
    <xsl:for-each select='exsl:node-set($t)/i'>
      <xsl:value-of select='key("k", @g)/@n'/>
    </xsl:for-each>|<xsl:for-each select='document("other.xml")/r/i[1]'>
      <xsl:value-of select='count(key("k", @g))'/>
    </xsl:for-each>|<xsl:value-of select='count(key("k", "b"))'/>
  </xsl:template>
</xsl:stylesheet>
