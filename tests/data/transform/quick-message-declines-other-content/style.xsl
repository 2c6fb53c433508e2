<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:template match='/'>
    <xsl:message>if: <xsl:if test='r'>yes</xsl:if>
    </xsl:message>
    <xsl:message>for-each: <xsl:for-each select='r/n'>
        <xsl:value-of select='.'/>,</xsl:for-each>
    </xsl:message>
    <xsl:message>element: <b>bold <xsl:value-of select='r/n'/>
      </b>
    </xsl:message>
    <xsl:message>copy-of: <xsl:copy-of select='r/n'/>
    </xsl:message>
    <xsl:message>call: <xsl:call-template name='t'/>
    </xsl:message>
    <xsl:message>a comment <!-- c --> and an instruction <?pi x?> between</xsl:message>
    <xsl:message terminate='maybe'>invalid terminate</xsl:message>
    <xsl:message/>
    <xsl:message>after</xsl:message>
  </xsl:template>
  <xsl:template name='t'>called</xsl:template>
</xsl:stylesheet>
