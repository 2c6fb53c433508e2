<?xml version="1.0" encoding="UTF-8"?>
<!-- Groups orders by region (Muenchian), sorted; relative import; a string parameter. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="lib.xsl"/>
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:param name="title" select="'Tellimused'"/>
  <xsl:key name="by-region" match="order" use="@region"/>
  <xsl:template match="/">
    <xsl:call-template name="line"><xsl:with-param name="text" select="$title"/></xsl:call-template>
    <xsl:for-each select="orders/order[generate-id() = generate-id(key('by-region', @region)[1])]">
      <xsl:sort select="@region"/>
      <xsl:call-template name="line">
        <xsl:with-param name="text" select="concat(@region, ': ', count(key('by-region', @region)), '&#160;/ ', string(key('by-region', @region)[last()]/item))"/>
      </xsl:call-template>
    </xsl:for-each>
    <xsl:text>end&#13;</xsl:text>
  </xsl:template>
</xsl:stylesheet>
