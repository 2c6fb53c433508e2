<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:import href='imported.xsl'/>
  <xsl:include href='included.xsl'/>
  <xsl:output method='text'/>
  <xsl:template match='/'>
    <xsl:message>main <xsl:value-of select='r/n'/>
    </xsl:message>
    <xsl:call-template name='inc'/>
    <xsl:call-template name='imp'/>
  </xsl:template>
</xsl:stylesheet>
