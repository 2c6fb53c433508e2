<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:template match='/'>
    <xsl:message terminate='no'>going on: <xsl:value-of select='r/n'/>
    </xsl:message>out<xsl:message terminate='yes'>stopped at <xsl:value-of select='r/n'/>
      <xsl:text> here</xsl:text>
    </xsl:message>
    <xsl:message>never</xsl:message>
  </xsl:template>
</xsl:stylesheet>
