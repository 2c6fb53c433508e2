<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:template match='/'>
    <xsl:value-of select='concat(//item[position() = 2]/@n, //item[last()]/@n, //item[2]/@n, count(//item[@g]))'/>|<xsl:value-of select='concat(//item[@g = "x"][1]/@n, //item[@g = "x"][2]/@n, count(//item[(@n = 1)]), count(//item[@n = 1 or @n = 3]))'/>|<xsl:value-of select='concat((//item)[2]/@n, //item[@n = 1]/item/@n, count(//item[. = "b"]), count(//item[@n != 1]))'/>|<xsl:for-each select='//item[@g]'>
      <xsl:value-of select='count(//item[@g = current()/@g])'/>
    </xsl:for-each>|<xsl:value-of select='count(//item[@n &gt; 1 and not(position() = 1)])'/>|<xsl:value-of select='count(//item[//sec/item/@n = 3])'/>
  </xsl:template>
</xsl:stylesheet>
