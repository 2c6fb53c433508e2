#!/usr/bin/env python3
"""Writes the benchmark workload: seeded, so every run on every machine gets the same bytes.

  gen.py OUTDIR SIZE_MB [SIZE_MB...] [--seed N]

For each size S (in MB) it writes into OUTDIR:
  doc-S.xml         nested records with attributes, text, mixed content, non-ASCII text
  doc-S.packed.xml  the same file packed: <CompressedData> holding base64 (76-column lines)
                    of its zlib stream, as "Fail mille avad on pakitud" expects
  doc-S.b64         that base64 text alone (the input of the `base64 -d | zlib-flate` pipeline)
and, once, identity.xsl and report.xsl. Files that exist with the same seed are kept.

  gen.py OUTDIR --docbook SIZE_MB [SIZE_MB...] [--seed N]

writes book-S.xml instead: a DocBook 4 book of about S MB (chapters of nested sections with
paragraphs, lists, tables, program listings, cross-references and index terms, a glossary and
an index), for DocBook XSL.

  gen.py OUTDIR --site N [--seed N]

writes site/ instead: N small documents of 10 to 50 KB in 20 folders (site/pages/dNN/), each
with an xml-stylesheet line naming one of three stylesheets in site/xsl/: the report (HTML),
a listing (HTML in ISO-8859-1) and a summary (method text).
"""
import base64
import os
import random
import sys
import zlib

REGIONS = ["Põhja-Eesti", "Lõuna-Eesti", "Lääne-Eesti", "Ida-Viru", "Saaremaa", "Hiiumaa",
           "Tartumaa", "Pärnumaa", "Läänemaa", "Võrumaa", "Jõgevamaa", "Järvamaa"]
CITIES = ["Tallinn", "Tartu", "Pärnu", "Narva", "Kuressaare", "Viljandi", "Rakvere", "Võru",
          "Haapsalu", "Jõhvi", "Paide", "Valga", "Põlva", "Rapla", "Kärdla", "Sillamäe"]
FIRST = ["Mari", "Jüri", "Tõnu", "Ülle", "Märt", "Kädi", "Õie", "Andres", "Liisa", "Priit",
         "Šarlota", "Žanna", "Øystein", "Zoë", "Дмитрий", "Анна", "Jürgen", "Åsa"]
LAST = ["Tamm", "Saar", "Sepp", "Mägi", "Kask", "Kukk", "Rebane", "Ilves", "Pärn", "Koppel",
        "Õunapuu", "Lõhmus", "Küünarpuu", "Иванов", "Smith", "Müller"]
WORDS = ["tellimus", "kaup", "tarne", "arve", "hind", "kogus", "laos", "müük", "õun", "pirn",
         "jäätis", "šokolaad", "kohv", "tee", "leib", "või", "piim", "juust", "kala", "liha",
         "väike", "suur", "kiire", "aeglane", "ülim", "tavaline", "€", "№", "–", "“quoted”",
         "naïve", "façade", "日本", "ÆØÅ", "🙂"]
STATUSES = ["open", "paid", "shipped", "cancelled"]
CATEGORIES = ["c%03d" % i for i in range(200)]

IDENTITY_XSL = """<?xml version="1.0" encoding="UTF-8"?>
<!-- Copies the document unchanged. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:template match="@*|node()">
    <xsl:copy><xsl:apply-templates select="@*|node()"/></xsl:copy>
  </xsl:template>
</xsl:stylesheet>
"""

REPORT_XSL = """<?xml version="1.0" encoding="UTF-8"?>
<!-- A sales report: records grouped by category and, inside each category, by region, both
     sorted. Muenchian grouping: xsl:key with generate-id(key(...)[1]) and with
     count(. | key(...)[1]) = 1. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>
  <xsl:key name="by-category" match="record" use="@category"/>
  <xsl:key name="by-category-region" match="record" use="concat(@category, '|', @region)"/>
  <xsl:template match="/">
    <html>
      <head><title>Aruanne</title></head>
      <body>
        <h1>Müük kategooriate ja piirkondade kaupa</h1>
        <xsl:for-each select="catalog/record[generate-id() = generate-id(key('by-category', @category)[1])]">
          <xsl:sort select="@category"/>
          <xsl:variable name="category" select="key('by-category', @category)"/>
          <h2><xsl:value-of select="@category"/>: <xsl:value-of select="count($category)"/> kirjet,
            kogus <xsl:value-of select="sum($category/lines/line/@qty)"/></h2>
          <table>
            <tr><th>Piirkond</th><th>Kirjeid</th><th>Kogus</th><th>Esimene</th></tr>
            <xsl:for-each select="$category[count(. | key('by-category-region', concat(@category, '|', @region))[1]) = 1]">
              <xsl:sort select="count(key('by-category-region', concat(@category, '|', @region)))" data-type="number" order="descending"/>
              <xsl:sort select="@region"/>
              <xsl:variable name="group" select="key('by-category-region', concat(@category, '|', @region))"/>
              <tr>
                <td><xsl:value-of select="@region"/></td>
                <td><xsl:value-of select="count($group)"/></td>
                <td><xsl:value-of select="sum($group/lines/line/@qty)"/></td>
                <td><xsl:value-of select="$group[1]/title"/></td>
              </tr>
            </xsl:for-each>
          </table>
        </xsl:for-each>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
"""


LISTING_XSL = """<?xml version="1.0" encoding="UTF-8"?>
<!-- A listing of the records, served as ISO-8859-1 (characters outside it as references). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="ISO-8859-1"/>
  <xsl:template match="/catalog">
    <html>
      <head><title>Nimekiri</title></head>
      <body>
        <h1>Kirjed (<xsl:value-of select="count(record)"/>)</h1>
        <ul>
          <xsl:for-each select="record">
            <xsl:sort select="customer/city"/>
            <xsl:sort select="@id"/>
            <li id="{@id}"><b><xsl:value-of select="title"/></b>, <xsl:value-of select="customer/name"/>
              (<xsl:value-of select="customer/city"/>): <xsl:value-of select="format-number(sum(lines/line/@price), '0.00')"/>
              <xsl:if test="note"> <i><xsl:value-of select="note"/></i></xsl:if></li>
          </xsl:for-each>
        </ul>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
"""

SUMMARY_XSL = """<?xml version="1.0" encoding="UTF-8"?>
<!-- A plain-text summary per status. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:key name="by-status" match="record" use="@status"/>
  <xsl:template match="/catalog">
    <xsl:text>Kokkuvõte&#10;</xsl:text>
    <xsl:for-each select="record[generate-id() = generate-id(key('by-status', @status)[1])]">
      <xsl:sort select="@status"/>
      <xsl:value-of select="concat(@status, ': ', count(key('by-status', @status)), ' kirjet, kogus ',
                            sum(key('by-status', @status)/lines/line/@qty), '&#10;')"/>
    </xsl:for-each>
    <xsl:for-each select="record">
      <xsl:value-of select="concat(@id, ' ', title, ' / ', customer/city, '&#10;')"/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
"""


def write_site(outdir, count, seed):
    site = os.path.join(outdir, "site")
    stamp = os.path.join(site, "count")
    if os.path.exists(stamp) and open(stamp).read().strip() == "%d %d" % (count, seed):
        return
    os.makedirs(os.path.join(site, "xsl"), exist_ok=True)
    sheets = (("report.xsl", REPORT_XSL), ("listing.xsl", LISTING_XSL), ("summary.xsl", SUMMARY_XSL))
    for name, text in sheets:
        with open(os.path.join(site, "xsl", name), "w", encoding="utf-8") as f:
            f.write(text)
    rnd = random.Random("site/%d" % seed)
    for n in range(count):
        folder = os.path.join(site, "pages", "d%02d" % (n % 20))
        os.makedirs(folder, exist_ok=True)
        target = rnd.randint(10, 50) * 1000
        sheet = sheets[n % 3][0]
        parts = ['<?xml version="1.0" encoding="UTF-8"?>\n',
                 '<?xml-stylesheet type="text/xsl" href="../../xsl/%s"?>\n' % sheet,
                 '<catalog xmlns:m="urn:sulvana:bench:meta" page="%d">\n' % n]
        written = sum(len(p.encode("utf-8")) for p in parts)
        i = 0
        while written < target:
            r = record(rnd, n * 1000 + i)
            i += 1
            parts.append(r)
            written += len(r.encode("utf-8"))
        parts.append("</catalog>\n")
        with open(os.path.join(folder, "page-%04d.xml" % n), "w", encoding="utf-8", newline="\n") as f:
            f.write("".join(parts))
    with open(stamp, "w") as f:
        f.write("%d %d\n" % (count, seed))


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def sentence(rnd, n):
    return " ".join(rnd.choice(WORDS) for _ in range(n))


def record(rnd, i):
    region = rnd.choice(REGIONS)
    parts = ['  <record id="r%07d" region="%s" category="%s" status="%s" m:rev="%d">\n'
             % (i, region, rnd.choice(CATEGORIES), rnd.choice(STATUSES), rnd.randint(1, 9))]
    parts.append("    <title>%s %s – %s</title>\n"
                 % (rnd.choice(LAST), esc(sentence(rnd, 2)), i))
    parts.append('    <customer code="k%05d"><name>%s %s</name><city>%s</city></customer>\n'
                 % (rnd.randint(0, 99999), rnd.choice(FIRST), rnd.choice(LAST), rnd.choice(CITIES)))
    parts.append("    <lines>\n")
    for n in range(rnd.randint(1, 4)):
        parts.append('      <line no="%d" sku="S-%04d" qty="%d" price="%d.%02d">%s</line>\n'
                     % (n + 1, rnd.randint(0, 9999), rnd.randint(1, 50), rnd.randint(0, 500),
                        rnd.randint(0, 99), esc(sentence(rnd, rnd.randint(2, 6)))))
    parts.append("    </lines>\n")
    kind = rnd.random()
    if kind < 0.5:
        parts.append("    <note>%s <b>%s</b> %s &amp; <i>%s</i>.</note>\n"
                     % (esc(sentence(rnd, 3)), esc(sentence(rnd, 1)), esc(sentence(rnd, 4)),
                        esc(sentence(rnd, 2))))
    elif kind < 0.6:
        parts.append("    <note><![CDATA[%s <raw> & %s]]></note>\n"
                     % (sentence(rnd, 3), sentence(rnd, 2)))
    elif kind < 0.7:
        parts.append("    <!-- %s -->\n" % sentence(rnd, 3))
    parts.append("  </record>\n")
    return "".join(parts)


def write_doc(path, size_mb, seed):
    rnd = random.Random("%d/%d" % (seed, size_mb))
    target = size_mb * 1000 * 1000
    written = 0
    i = 0
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as out:
        head = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                "<!-- sulvana benchmark workload, %d MB, seed %d -->\n"
                '<catalog xmlns:m="urn:sulvana:bench:meta" size="%d">\n' % (size_mb, seed, size_mb))
        out.write(head)
        written += len(head.encode("utf-8"))
        while written < target:
            chunk = "".join(record(rnd, i + k) for k in range(500))
            i += 500
            out.write(chunk)
            written += len(chunk.encode("utf-8"))
        out.write("</catalog>\n")
    os.replace(tmp, path)


def book_section(rnd, ids, n):
    sid = "s%06d" % n
    ids.append(sid)
    parts = ['<section id="%s"><title>%s %s</title>\n' % (sid, esc(sentence(rnd, 2)).capitalize(), n)]
    for _ in range(rnd.randint(2, 5)):
        kind = rnd.random()
        if kind < 0.55:
            para = ["<para>", esc(sentence(rnd, rnd.randint(8, 20)))]
            if rnd.random() < 0.5:
                para.append(" <emphasis>%s</emphasis> %s" % (esc(sentence(rnd, 2)), esc(sentence(rnd, 5))))
            if rnd.random() < 0.4:
                para.append("<indexterm><primary>%s</primary><secondary>%s</secondary></indexterm>"
                            % (esc(rnd.choice(WORDS)), esc(rnd.choice(WORDS))))
            if rnd.random() < 0.3 and len(ids) > 1:
                para.append(' See <xref linkend="%s"/>.' % rnd.choice(ids[:-1]))
            if rnd.random() < 0.2:
                para.append(' <glossterm linkend="g%03d">%s</glossterm>' % (rnd.randint(0, 49), esc(rnd.choice(WORDS))))
            para.append("</para>\n")
            parts.append("".join(para))
        elif kind < 0.75:
            items = "".join("<listitem><para>%s</para></listitem>" % esc(sentence(rnd, rnd.randint(3, 8)))
                            for _ in range(rnd.randint(2, 5)))
            parts.append("<%s>%s</%s>\n" % (("itemizedlist", items, "itemizedlist") if rnd.random() < 0.5
                                             else ("orderedlist", items, "orderedlist")))
        elif kind < 0.85:
            rows = "".join("<row><entry>%s</entry><entry>%d</entry></row>" % (esc(rnd.choice(CITIES)), rnd.randint(1, 999))
                           for _ in range(rnd.randint(2, 6)))
            parts.append('<table id="t%06d"><title>%s</title><tgroup cols="2"><thead><row><entry>Linn</entry>'
                         "<entry>Arv</entry></row></thead><tbody>%s</tbody></tgroup></table>\n"
                         % (n, esc(sentence(rnd, 3)), rows))
        else:
            parts.append("<programlisting>%s</programlisting>\n"
                         % esc("\n".join("%s = %d" % (rnd.choice(WORDS), rnd.randint(0, 99)) for _ in range(3))))
    return parts


def write_book(path, size_mb, seed):
    rnd = random.Random("book/%d/%d" % (seed, size_mb))
    target = size_mb * 1000 * 1000
    tmp = path + ".tmp"
    ids = []
    n = 0
    with open(tmp, "w", encoding="utf-8", newline="\n") as out:
        head = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                "<!-- sulvana benchmark DocBook book, %d MB, seed %d -->\n"
                '<book id="book" lang="et"><bookinfo><title>Raamat %d</title><author><firstname>Mari</firstname>'
                "<surname>Tamm</surname></author></bookinfo>\n" % (size_mb, seed, size_mb))
        out.write(head)
        written = len(head.encode("utf-8"))
        chapter = 0
        while written < target:
            chapter += 1
            parts = ['<chapter id="c%04d"><title>%s</title>\n' % (chapter, esc(sentence(rnd, 3)).capitalize())]
            for _ in range(rnd.randint(3, 8)):
                n += 1
                parts += book_section(rnd, ids, n)
                for _ in range(rnd.randint(0, 3)):
                    n += 1
                    parts += book_section(rnd, ids, n)
                    parts.append("</section>\n")
                parts.append("</section>\n")
            parts.append("</chapter>\n")
            chunk = "".join(parts)
            out.write(chunk)
            written += len(chunk.encode("utf-8"))
        glossary = ['<glossary id="glossary"><title>Sõnastik</title>\n']
        for g in range(50):
            glossary.append('<glossentry id="g%03d"><glossterm>%s %d</glossterm><glossdef><para>%s</para>'
                            "</glossdef></glossentry>\n" % (g, esc(rnd.choice(WORDS)), g, esc(sentence(rnd, 8))))
        glossary.append("</glossary>\n<index/>\n</book>\n")
        out.write("".join(glossary))
    os.replace(tmp, path)


def write_packed(doc_path, packed_path, b64_path):
    with open(doc_path, "rb") as f:
        data = f.read()
    payload = base64.encodebytes(zlib.compress(data, 6))
    with open(b64_path + ".tmp", "wb") as f:
        f.write(payload)
    with open(packed_path + ".tmp", "wb") as f:
        f.write(b'<?xml version="1.0" encoding="UTF-8"?>\n<CompressedData>\n')
        f.write(payload)
        f.write(b"</CompressedData>\n")
    os.replace(b64_path + ".tmp", b64_path)
    os.replace(packed_path + ".tmp", packed_path)


def main(argv):
    seed = 2005
    docbook = False
    site = None
    args = []
    it = iter(argv)
    for a in it:
        if a == "--seed":
            seed = int(next(it))
        elif a == "--site":
            site = int(next(it))
        elif a == "--docbook":
            docbook = True
        else:
            args.append(a)
    if site is not None and len(args) == 1:
        os.makedirs(args[0], exist_ok=True)
        write_site(args[0], site, seed)
        return
    if len(args) < 2:
        sys.exit(__doc__)
    outdir, sizes = args[0], [int(s) for s in args[1:]]
    os.makedirs(outdir, exist_ok=True)
    stamp = os.path.join(outdir, "seed")
    if not os.path.exists(stamp) or open(stamp).read().strip() != str(seed):
        for name in os.listdir(outdir):
            if name.startswith("doc-") or name.startswith("book-"):
                os.remove(os.path.join(outdir, name))
        with open(stamp, "w") as f:
            f.write("%d\n" % seed)
    if docbook:
        for size in sizes:
            book = os.path.join(outdir, "book-%d.xml" % size)
            if not os.path.exists(book):
                print("generating %s" % book, file=sys.stderr)
                write_book(book, size, seed)
        return
    for name, text in (("identity.xsl", IDENTITY_XSL), ("report.xsl", REPORT_XSL)):
        with open(os.path.join(outdir, name), "w", encoding="utf-8") as f:
            f.write(text)
    for size in sizes:
        doc = os.path.join(outdir, "doc-%d.xml" % size)
        packed = os.path.join(outdir, "doc-%d.packed.xml" % size)
        b64 = os.path.join(outdir, "doc-%d.b64" % size)
        if not os.path.exists(doc):
            print("generating %s" % doc, file=sys.stderr)
            write_doc(doc, size, seed)
        if not os.path.exists(packed) or not os.path.exists(b64):
            write_packed(doc, packed, b64)


if __name__ == "__main__":
    main(sys.argv[1:])
