<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:variable name='s' select='"text"'/>
  <xsl:template match='/'>
    <xsl:value-of select='count(//item[. = $s/x])'/>
  </xsl:template>
</xsl:stylesheet>
