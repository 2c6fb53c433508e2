<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:template match='/'>
    <xsl:value-of select='concat(count(//text), count(//text()), count(//node), count(//node()), count(//comment), count(//comment()))'/>|<xsl:value-of select='concat(//div/@n, //and/@n, //or/@n, //mod/@n, count(//div | //mod), 8 div 2, 9 mod 2)'/>|<xsl:value-of select='concat(count(//child::a), count(//child), count(//child/a), count(//a), //or[@n = 6]/@n)'/>
  </xsl:template>
</xsl:stylesheet>
