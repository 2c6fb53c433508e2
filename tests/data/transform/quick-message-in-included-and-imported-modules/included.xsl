<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:template name='inc'>
    <xsl:message>included <xsl:value-of select='r/n'/>
    </xsl:message>
  </xsl:template>
</xsl:stylesheet>
