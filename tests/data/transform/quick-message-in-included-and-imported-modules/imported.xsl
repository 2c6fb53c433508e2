<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:template name='imp'>
    <xsl:message>imported <xsl:value-of select='r/n'/>
    </xsl:message>
    <xsl:message terminate='yes'>imported stops</xsl:message>
  </xsl:template>
</xsl:stylesheet>
