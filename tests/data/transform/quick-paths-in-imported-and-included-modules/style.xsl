<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:import href='imported.xsl'/>
  <xsl:include href='included.xsl'/>
  <xsl:output method='text'/>
  <xsl:key name='k' match='i' use='@g'/>
  <xsl:template match='/'>
    <xsl:call-template name='groups'/>|<xsl:call-template name='deep'/>
  </xsl:template>
</xsl:stylesheet>
