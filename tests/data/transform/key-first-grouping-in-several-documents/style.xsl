<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:key name='c' match='o' use='@c'/>
  <xsl:template match='/'>
    <xsl:apply-templates select='orders'/>|<xsl:apply-templates select='document("other.xml")/orders'/>|<xsl:for-each select='document("other.xml")//o'>
      <xsl:value-of select='key("c", @c)[1]/@id'/>,</xsl:for-each>
  </xsl:template>
  <xsl:template match='orders'>
    <xsl:for-each select='.//o[generate-id() = generate-id(key("c", @c)[1])]'>
      <xsl:sort select='@c'/>
      <xsl:value-of select='concat(@c, "=", count(key("c", @c)), "/", key("c", @c)[1]/@id, " ")'/>
    </xsl:for-each>
    <xsl:for-each select='.//o[count(. | key("c", @c)[1]) = 1]'>
      <xsl:value-of select='@id'/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
