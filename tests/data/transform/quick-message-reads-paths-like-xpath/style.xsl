<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:p='urn:p'>
  <xsl:output method='text'/>
  <xsl:variable name='rtf'>tree <b>text</b>
  </xsl:variable>
  <xsl:template match='/'>
    <xsl:message>root: <xsl:value-of select='.'/>
    </xsl:message>
    <xsl:message>child of root: <xsl:value-of select='r'/>; attribute of root: [<xsl:value-of select='@a'/>]</xsl:message>
    <xsl:apply-templates select='r'/>
  </xsl:template>
  <xsl:template match='r'>
    <xsl:message>name: <xsl:value-of select='name'/>; p:name: <xsl:value-of select='p:name'/>; @a: <xsl:value-of select='@a'/>; @none: [<xsl:value-of select='@none'/>]</xsl:message>
    <xsl:message>self: <xsl:value-of select='.'/>
    </xsl:message>
    <xsl:message>
      <![CDATA[cdata <&> ]]><xsl:text>text </xsl:text>
      <xsl:value-of select='n * 2'/> <xsl:value-of select='$rtf'/>
    </xsl:message>
    <xsl:message terminate='no'>several: <xsl:value-of select='*'/>&#10;</xsl:message>
    <xsl:message>
      <xsl:value-of select='@none'/>
    </xsl:message>
    <xsl:message>
      <xsl:value-of select='"&#10;"'/>
    </xsl:message>
    <xsl:message>ends in two line ends&#10;&#10;</xsl:message>
    <xsl:for-each select='@a | text() | name[1]/text()'>
      <xsl:message>at <xsl:value-of select='name()'/>: <xsl:value-of select='.'/>|<xsl:value-of select='name'/>|<xsl:value-of select='@a'/>
      </xsl:message>
    </xsl:for-each>
    <xsl:for-each select='namespace::p'>
      <xsl:message>namespace: <xsl:value-of select='.'/>
      </xsl:message>
    </xsl:for-each>
    <xsl:value-of select='n'/>
  </xsl:template>
</xsl:stylesheet>
