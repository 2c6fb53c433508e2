<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:key name='k' match='item' use='.'/>
  <xsl:variable name='s' select='"text"'/>
  <xsl:template match='/'>
    <xsl:value-of select='key("k", $s/x)[1]'/>
  </xsl:template>
</xsl:stylesheet>
