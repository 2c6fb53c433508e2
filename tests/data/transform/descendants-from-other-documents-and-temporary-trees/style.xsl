<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:exsl='http://exslt.org/common'>
  <xsl:output method='text'/>
  <xsl:variable name='t'>
    <item n='t1'/>
    <w>
      <item n='t2'/>
      <item n='t3'/>
    </w>
  </xsl:variable>
  <xsl:template match='/'>
    <xsl:value-of select='count(//item)'/>|<xsl:for-each select='document("other.xml")/doc'>
      <xsl:value-of select='count(//item)'/>
      <xsl:for-each select='//item[@n != "o1"]'>
        <xsl:value-of select='@n'/>
      </xsl:for-each>
    </xsl:for-each>|<xsl:for-each select='exsl:node-set($t)/w'>
      <xsl:value-of select='count(//item)'/>
      <xsl:value-of select='//item[@n = "t3"]/@n'/>
    </xsl:for-each>|<xsl:for-each select='document("other.xml")//w/item'>
      <xsl:value-of select='count(//item)'/>
    </xsl:for-each>|<xsl:value-of select='count(//item)'/>
  </xsl:template>
</xsl:stylesheet>
