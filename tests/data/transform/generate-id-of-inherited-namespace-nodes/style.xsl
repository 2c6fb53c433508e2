<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:template match='/'>
    <xsl:for-each select='//f/namespace::* | //e[2]/namespace::*'>
      <xsl:sort select='concat(name(..), name())'/>
      <xsl:value-of select='concat(name(..), ":", name(), "=", generate-id(), " ")'/>
    </xsl:for-each>|<xsl:value-of select='concat(generate-id(//f), generate-id(//f/namespace::p), generate-id(//f/namespace::*[name() = "p"]/..))'/>
  </xsl:template>
</xsl:stylesheet>
