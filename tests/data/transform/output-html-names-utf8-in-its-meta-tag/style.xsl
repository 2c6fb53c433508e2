<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='html' encoding='windows-1257'/>
  <xsl:template match='/'>
    <html>
      <head/>
      <body>ä</body>
    </html>
  </xsl:template>
</xsl:stylesheet>
