<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:key name='k' match='node()|@*' use='.'/>
  <xsl:template match='/'>
    <xsl:for-each select='key("k", "x")[1] | key("k", "y")[1]'>[<xsl:value-of select='concat(name(), ":", count(self::text()), ":", count(self::comment()), ":", .)'/>]</xsl:for-each>
    <xsl:text>&#10;</xsl:text>
    <xsl:for-each select='//pick'>[<xsl:value-of select='concat(name(key("k", .)[1]), ":", count(key("k", .)[1]/self::text()))'/>]</xsl:for-each>
    <xsl:text>&#10;</xsl:text>
    <xsl:for-each select='//@*[count(. | key("k", .)[1]) = 1]'>
      <xsl:value-of select='concat(name(..), "@", name(), "=", ., " ")'/>
    </xsl:for-each>
    <xsl:text>&#10;</xsl:text>
    <xsl:for-each select='//node()[count(. | key("k", .)[1]) = 1]'>
      <xsl:value-of select='concat(name(), "/", ., " ")'/>
    </xsl:for-each>
    <xsl:text>&#10;</xsl:text>
    <xsl:value-of select='name(key("k", //pick)[1])'/>|<xsl:value-of select='count(key("k", //pick)[1]/self::text())'/>
  </xsl:template>
</xsl:stylesheet>
