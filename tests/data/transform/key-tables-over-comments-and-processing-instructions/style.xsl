<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:key name='k' match='comment()|processing-instruction()' use='.'/>
  <xsl:template match='/'>
    <xsl:value-of select='concat(count(key("k", "a")), count(key("k", "b")), name(key("k", "b")[2]))'/>
  </xsl:template>
</xsl:stylesheet>
