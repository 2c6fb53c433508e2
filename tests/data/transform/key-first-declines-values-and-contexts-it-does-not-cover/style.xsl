<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:key name='k' match='i|j' use='@g'/>
  <xsl:key name='p:k' match='i' use='@n' xmlns:p='urn:p'/>
  <xsl:key name='b' match='i' use='boolean(@g)'/>
  <xsl:key name='s' match='*' use='string(@g)'/>
  <xsl:variable name='rtf'>x</xsl:variable>
  <xsl:template match='/' xmlns:p='urn:p'>
    <xsl:value-of select='key("b", true())[1]/@n'/>|<xsl:value-of select='key("k", $rtf)[1]/@n'/>|<xsl:value-of select='name(key("s", "")[1])'/>|<xsl:value-of select='key("p:k", 2)[1]/@g'/>|<xsl:value-of select='key(concat("k", ""), "y")[1]/@n'/>|<xsl:for-each select='r/pick[last()]'>
      <xsl:value-of select='key("k", preceding-sibling::pick)[1]/@n'/>
    </xsl:for-each>|<xsl:for-each select='r/namespace::*[name() = "p"]'>
      <xsl:value-of select='count(key("k", .)[1])'/>
    </xsl:for-each>|<xsl:for-each select='r/i/@g'>
      <xsl:value-of select='key("k", .)[1]/@n'/>
    </xsl:for-each>|<xsl:for-each select='r/pick'>
      <xsl:sort select='key("k", .)[1]/@n' data-type='number' order='descending'/>
      <xsl:if test='key("k", .)[1]'>
        <xsl:variable name='first' select='key("k", .)[1]'/>
        <xsl:call-template name='show'>
          <xsl:with-param name='n' select='key("k", .)[1]/@n'/>
        </xsl:call-template>
        <xsl:value-of select='$first/@g'/>
      </xsl:if>
    </xsl:for-each>
  </xsl:template>
  <xsl:template name='show'>
    <xsl:param name='n'/>(<xsl:value-of select='$n'/>)</xsl:template>
</xsl:stylesheet>
