<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:x='urn:x' xmlns:p='urn:p'>
  <xsl:output method='text'/>
  <xsl:template match='/'>
    <xsl:value-of select='count(//item)'/>|<xsl:for-each select='//item[@n &gt; 1]'>
      <xsl:value-of select='@n'/>
    </xsl:for-each>|<xsl:value-of select='count(//x:item)'/>|<xsl:value-of select='count(//p:item)'/>|<xsl:value-of select='count(//*[local-name() = "item"])'/>
  </xsl:template>
</xsl:stylesheet>
