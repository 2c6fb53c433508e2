<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:key name='k' match='i' use='@g'/>
  <xsl:key name='t' match='xsl:template' use='@match'/>
  <xsl:variable name='other' select='document("other.xml")'/>
  <xsl:template match='/'>
    <xsl:value-of select='concat(generate-id(/), generate-id($other), generate-id(document("")))'/>|<xsl:value-of select='key("k", "x")[1]/@n'/>
    <xsl:for-each select='$other/r/i'>
      <xsl:value-of select='key("k", @g)[1]/@n'/>
    </xsl:for-each>|<xsl:for-each select='document("")/*'>
      <xsl:value-of select='count(key("t", "/"))'/>
    </xsl:for-each>|<xsl:value-of select='concat(generate-id(/), generate-id($other), generate-id(document("")))'/>
  </xsl:template>
</xsl:stylesheet>
