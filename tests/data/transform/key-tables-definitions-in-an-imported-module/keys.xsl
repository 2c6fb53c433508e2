<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:key name='m' match='i' use='@g'/>
  <xsl:key name='k' match='i' use='@g'/>
</xsl:stylesheet>
