<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>
  <xsl:output method='text'/>
  <xsl:variable name='name' select='"item"'/>
  <xsl:template match='/'>
    <xsl:for-each select='//item'>
      <xsl:sort select='.' order='descending'/>
      <xsl:number level='any' count='item'/>,</xsl:for-each>|<xsl:for-each select='//item'>
      <xsl:number level='any' count='item' from='section'/>,</xsl:for-each>|<xsl:for-each select='//item | //note'>
      <xsl:sort select='.' order='descending'/>
      <xsl:number level='any' count='item|note' format='a'/>,</xsl:for-each>|<xsl:for-each select='//item[position() mod 2 = 0]'>
      <xsl:number level='any' count='item[. &gt; 2]'/>,</xsl:for-each>|<xsl:for-each select='//item/text() | //comment()'>
      <xsl:number level='any' count='text()|comment()'/>,</xsl:for-each>|<xsl:for-each select='//item'>
      <xsl:number level='any' count='*[name() = $name]'/>,<xsl:number level='any' count='*[name() = name(current())]'/>;</xsl:for-each>|<xsl:for-each select='document("other.xml")//item'>
      <xsl:number level='any' count='item'/>,</xsl:for-each>|<xsl:for-each select='//item'>
      <xsl:number level='any'/>,</xsl:for-each>|<xsl:for-each select='/'>
      <xsl:number level='any' count='node()'/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
