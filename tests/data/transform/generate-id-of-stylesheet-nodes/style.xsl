<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:key name='t' match='xsl:template' use='@name'/>
  <xsl:template match='/'>
    <xsl:message>m</xsl:message>
    <xsl:value-of select='concat(generate-id(document("")//xsl:message), generate-id(document("")/*/xsl:template[1]), generate-id(document("")//@match))'/>|<xsl:for-each select='document("")'>
      <xsl:value-of select='generate-id(key("t", "n")[1])'/>
    </xsl:for-each>|<xsl:value-of select='generate-id(key(@none, "n")[1])'/>
  </xsl:template>
  <xsl:template name='n'/>
</xsl:stylesheet>
