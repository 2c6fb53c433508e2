<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:key name='v' match='@*' use='.'/>
  <xsl:template match='/'>
    <xsl:for-each select='//@*'>
      <xsl:value-of select='concat(name(), "=", generate-id(), " ")'/>
    </xsl:for-each>|<xsl:value-of select='concat(generate-id(document("other.xml")), generate-id(document("other.xml")//@a), generate-id(document("")/*/@version))'/>|<xsl:for-each select='//@* | document("other.xml")//@*'>
      <xsl:value-of select='generate-id()'/>,</xsl:for-each>|<xsl:for-each select='//@*[generate-id() = generate-id(key("v", .)[1])]'>
      <xsl:value-of select='concat(name(..), "/", name(), " ")'/>
    </xsl:for-each>|<xsl:value-of select='concat(generate-id(//e/@a) = generate-id(//e[1]/@a), generate-id(r/@a) = generate-id(//e/@a))'/>
  </xsl:template>
</xsl:stylesheet>
