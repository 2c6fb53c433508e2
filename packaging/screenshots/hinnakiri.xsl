<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/hinnakiri">
    <html><head><style>
      body { font-family: sans-serif; margin: 16px; }
      h1 { color: #2a5d8f; font-size: 22px; }
      table { border-collapse: collapse; }
      th { background: #2a5d8f; color: white; text-align: left; }
      th, td { padding: 4px 14px; border: 1px solid #9bb7d4; }
      tr:nth-child(even) td { background: #eef4fa; }
    </style></head><body>
      <h1>Puuviljade hinnakiri</h1>
      <p>Seisuga <xsl:value-of select="@kuupäev"/></p>
      <table>
        <tr><th>Vili</th><th>Päritolu</th><th>Hind (kr/kg)</th></tr>
        <xsl:for-each select="vili">
          <tr><td><xsl:value-of select="@nimi"/></td><td><xsl:value-of select="@päritolu"/></td><td><xsl:value-of select="@hind"/></td></tr>
        </xsl:for-each>
      </table>
      <p>Kokku <xsl:value-of select="count(vili)"/> vilja.</p>
    </body></html>
  </xsl:template>
</xsl:stylesheet>
