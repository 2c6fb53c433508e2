<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:exsl='http://exslt.org/common'>
  <xsl:output method='text'/>
  <xsl:template match='/'>
    <xsl:call-template name='t'/>
    <xsl:call-template name='t'/>
    <xsl:call-template name='t'/>
    <xsl:value-of select='generate-id()'/>
  </xsl:template>
  <xsl:template name='t'>
    <xsl:variable name='v'>
      <x/>
    </xsl:variable>
    <xsl:value-of select='generate-id(exsl:node-set($v))'/>,<xsl:value-of select='generate-id(exsl:node-set($v)/x)'/>,<xsl:value-of select='generate-id(exsl:node-set($v))'/>;</xsl:template>
</xsl:stylesheet>
