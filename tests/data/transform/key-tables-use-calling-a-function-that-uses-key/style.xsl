<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:func='http://exslt.org/functions' xmlns:my='urn:my' extension-element-prefixes='func'>
  <xsl:output method='text'/>
  <xsl:key name='i' match='i' use='@g'/>
  <xsl:key name='j' match='j' use='my:firsti(@g)'/>
  <func:function name='my:firsti'>
    <xsl:param name='g'/>
    <func:result select='string(key("i", $g)[1]/@n)'/>
  </func:function>
  <xsl:template match='/'>
    <xsl:value-of select='concat(count(key("j", "1")), count(key("j", "2")), count(key("j", "")))'/>|<xsl:for-each select='//j'>
      <xsl:value-of select='key("j", my:firsti(@g))[1]/@n'/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
