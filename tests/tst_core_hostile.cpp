// Hostile input: references to outside files and addresses are never followed (proved by an
// inotify watch on the local target and a listening loopback server that counts connections),
// except that a stylesheet module reads its own local DTD and entities; entity expansion bombs end
// in a parse error, so do attribute defaults that multiply the document, stylesheets cannot write, make folders or
// reach the network, and absurd nesting gives a result or a clear error on every path.
#include "TestFiles.h"
#include "WorkFolder.h"
#include "commands/XmlDocComponent.h"
#include "io/DataBound.h"
#include "io/Errors.h"
#include "xml/Transform.h"
#include "xml/XmlDocument.h"
#include "xml/XmlErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <functional>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

using namespace sulvana;

namespace {

const QByteArray kSecret = "TOP-SECRET";

// Reports whether anything opened or read a file while it was watched.
class OpenWatch
{
public:
    explicit OpenWatch(const QString &path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    bool valid() const { return m_fd >= 0 && m_watch >= 0; }
    bool touched() const
    {
        char buffer[4096];
        return ::read(m_fd, buffer, sizeof buffer) > 0;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
};

// A server on the loopback address that counts and drops every connection. work runs on a
// helper thread while this thread serves, so a client that did connect fails at once instead of
// waiting for an answer.
class LoopbackWitness
{
public:
    LoopbackWitness()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                socket->abort();
                socket->deleteLater();
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    bool listening() const { return m_server.isListening(); }
    QByteArray url(const QByteArray &path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort()) + "/" + path;
    }

    void run(const std::function<void()> &work)
    {
        std::atomic<bool> done { false };
        std::exception_ptr failure;
        std::thread worker([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        worker.join();
        // A connection the kernel accepted while we were not looking is still pending here.
        m_server.waitForNewConnection(0);
        QCoreApplication::processEvents();
        if (failure)
            std::rethrow_exception(failure);
    }

    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    int m_connections = 0;
};

// Whatever the parse or transformation makes of the text: its output, or the message of its
// failure (both must be free of the secret).
QByteArray outcome(const std::function<QByteArray()> &work)
{
    try {
        return work();
    } catch (const Error &e) {
        return e.message().toUtf8();
    }
}

QByteArray billionLaughs(const QByteArray &where)
{
    QByteArray text = "<!DOCTYPE l [<!ENTITY a0 '" + QByteArray(50, 'a') + "'>";
    for (int i = 1; i < 12; ++i)
        text += "<!ENTITY a" + QByteArray::number(i) + " '"
            + QByteArray("&a" + QByteArray::number(i - 1) + ";").repeated(10) + "'>";
    if (where == "attribute")
        return text + "<!ATTLIST l x CDATA '&a11;'>]><l/>";
    if (where == "attribute value")
        return text + "]><l x='&a11;'/>";
    return text + "]><l>&a11;</l>";
}

} // namespace

class TestHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void externalReferencesAreNotFollowed_data();
    void externalReferencesAreNotFollowed();
    void moduleReadsLocalDefinitionsOnly_data();
    void moduleReadsLocalDefinitionsOnly();
    void entityBombsEndInParseError_data();
    void entityBombsEndInParseError();
    void oneMegabyteThatNeedsTwentyGigabytes_data();
    void oneMegabyteThatNeedsTwentyGigabytes();
    void stylesheetCannotWriteOrReachOut_data();
    void stylesheetCannotWriteOrReachOut();
    void deepNestingOnEveryPath_data();
    void deepNestingOnEveryPath();

private:
    QTemporaryDir m_dir;
    QString m_secret;
    QByteArray m_secretUrl;
};

void TestHostile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_secret = m_dir.filePath(QStringLiteral("secret.txt"));
    QVERIFY(writeFile(m_secret, kSecret));
    m_secretUrl = QUrl::fromLocalFile(m_secret).toEncoded();
}

// FILE stands for the local file's address, HTTP for an address on the loopback server.
void TestHostile::externalReferencesAreNotFollowed_data()
{
    QTest::addColumn<QByteArray>("document");

    QTest::newRow("general entity") << QByteArray("<!DOCTYPE r [<!ENTITY e SYSTEM 'FILE'>]><r>&e;</r>");
    QTest::newRow("general entity on the network") << QByteArray("<!DOCTYPE r [<!ENTITY e SYSTEM 'HTTP'>]><r>&e;</r>");
    QTest::newRow("external DTD") << QByteArray("<!DOCTYPE r SYSTEM 'FILE'><r/>");
    QTest::newRow("external DTD on the network") << QByteArray("<!DOCTYPE r PUBLIC '-//x//y' 'HTTP'><r/>");
    QTest::newRow("parameter entity") << QByteArray("<!DOCTYPE r [<!ENTITY % p SYSTEM 'FILE'>%p;]><r/>");
    QTest::newRow("parameter entity on the network") << QByteArray("<!DOCTYPE r [<!ENTITY % p SYSTEM 'HTTP'>%p;]><r/>");
    QTest::newRow("entity declared in a parameter entity")
        << QByteArray("<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e SYSTEM 'HTTP'>\">%p;]><r>&e;</r>");
    QTest::newRow("XInclude") << QByteArray("<r xmlns:xi='http://www.w3.org/2001/XInclude'><xi:include href='FILE' "
                                            "parse='text'/><xi:include href='HTTP'/></r>");
    QTest::newRow("unparsed entity") << QByteArray("<!DOCTYPE r [<!NOTATION n SYSTEM 'HTTP'>"
                                                   "<!ENTITY u SYSTEM 'FILE' NDATA n><!ATTLIST r a ENTITY #IMPLIED>]>"
                                                   "<r a='u'/>");
}

// On every path that parses: a file, memo text, the source and the stylesheet of a transformation,
// and a document that the stylesheet loads with document(). A reference that is not followed stays
// a reference: the serialized text shows it.
void TestHostile::externalReferencesAreNotFollowed()
{
    QFETCH(QByteArray, document);
    LoopbackWitness witness;
    QVERIFY(witness.listening());
    OpenWatch watch(m_secret);
    QVERIFY(watch.valid());
    const QByteArray text = QByteArray(document).replace("FILE", m_secretUrl).replace("HTTP", witness.url("x"));
    const QString file = m_dir.filePath(QStringLiteral("doc.xml"));
    QVERIFY(writeFile(file, text));
    QList<QByteArray> outcomes;
    witness.run([&] {
        outcomes << outcome([&] { return XmlDocument::parseFile(file).serialize(); });
        outcomes << outcome([&] { return XmlDocument::parseText(text).serialize(); });
        outcomes << outcome([&] {
            XmlDocComponent component;
            component.setFileName(file);
            component.setActive(true);
            return component.xml();
        });
        const QByteArray copy = stylesheet("<xsl:template match='/'><xsl:copy-of select='.'/></xsl:template>");
        outcomes << outcome([&] { return transformTexts(text, copy, {}); });
        outcomes << outcome([&] { return transformTexts("<x/>", text, {}); }); // the text as a stylesheet
        const QByteArray loads = stylesheet("<xsl:template match='/'><xsl:copy-of select=\"document('doc.xml')\"/>"
                                            "</xsl:template>");
        outcomes << outcome([&] { return transformTexts("<x/>", loads, m_dir.filePath(QStringLiteral("main.xsl"))); });
    });

    for (const QByteArray &result : std::as_const(outcomes))
        QVERIFY2(!result.contains(kSecret), result.constData());
    QCOMPARE(witness.connections(), 0);
    QVERIFY2(!watch.touched(), "the local target was opened or read");
    if (document.contains("<r>&e;</r>"))
        QVERIFY2(outcomes.at(1).contains("<r>&e;</r>"), outcomes.at(1).constData());
}

// A module that xsl:import or xsl:include reaches is parsed with its external subset and external
// entities, resolved against its own folder (here sub/, not the main stylesheet's): local files are
// read, the network never, and the entity expansion limits hold. FILE stands for the secret's
// address, HTTP for an address on the loopback server, BOMB for the declarations of a billion
// laughs.
void TestHostile::moduleReadsLocalDefinitionsOnly_data()
{
    QTest::addColumn<QByteArray>("doctype");
    QTest::addColumn<QByteArray>("entityFile"); // sub/decls.ent
    QTest::addColumn<QByteArray>("body"); // of the module's template
    QTest::addColumn<bool>("reads"); // the output holds the secret

    const QByteArray declares = "<!ENTITY e SYSTEM 'secret.ent'>";
    QTest::newRow("general entity beside the module")
        << QByteArray("<!DOCTYPE xsl:stylesheet [<!ENTITY e SYSTEM 'secret.ent'>]>") << QByteArray()
        << QByteArray("&e;") << true;
    QTest::newRow("parameter entity beside the module") // DocBook's way
        << QByteArray("<!DOCTYPE xsl:stylesheet [<!ENTITY % d SYSTEM 'decls.ent'>%d;]>") << declares
        << QByteArray("&e;") << true;
    QTest::newRow("external DTD beside the module")
        << QByteArray("<!DOCTYPE xsl:stylesheet SYSTEM 'decls.ent'>") << declares << QByteArray("&e;") << true;
    QTest::newRow("general entity by file address")
        << QByteArray("<!DOCTYPE xsl:stylesheet [<!ENTITY e SYSTEM 'FILE'>]>") << QByteArray() << QByteArray("&e;")
        << true;
    QTest::newRow("general entity on the network")
        << QByteArray("<!DOCTYPE xsl:stylesheet [<!ENTITY e SYSTEM 'HTTP'>]>") << QByteArray() << QByteArray("&e;")
        << false;
    QTest::newRow("external DTD on the network")
        << QByteArray("<!DOCTYPE xsl:stylesheet PUBLIC '-//x//y' 'HTTP'>") << QByteArray() << QByteArray("x") << false;
    QTest::newRow("parameter entity on the network")
        << QByteArray("<!DOCTYPE xsl:stylesheet [<!ENTITY % p SYSTEM 'HTTP'>%p;]>") << QByteArray() << QByteArray("x")
        << false;
    QTest::newRow("entity file that reaches the network")
        << QByteArray("<!DOCTYPE xsl:stylesheet [<!ENTITY % d SYSTEM 'decls.ent'>%d;]>")
        << QByteArray("<!ENTITY % p SYSTEM 'HTTP'>%p;<!ENTITY e SYSTEM 'HTTP'>") << QByteArray("&e;") << false;
    QTest::newRow("billion laughs in the module")
        << QByteArray("<!DOCTYPE xsl:stylesheet [BOMB]>") << QByteArray() << QByteArray("&a11;") << false;
    QTest::newRow("billion laughs in the entity file")
        << QByteArray("<!DOCTYPE xsl:stylesheet [<!ENTITY % d SYSTEM 'decls.ent'>%d;]>") << QByteArray("BOMB")
        << QByteArray("&a11;") << false;
}

void TestHostile::moduleReadsLocalDefinitionsOnly()
{
    QFETCH(QByteArray, doctype);
    QFETCH(QByteArray, entityFile);
    QFETCH(QByteArray, body);
    QFETCH(bool, reads);
    LoopbackWitness witness;
    QVERIFY(witness.listening());
    QByteArray bomb = billionLaughs("content");
    bomb = bomb.mid(bomb.indexOf('[') + 1).left(bomb.indexOf(']') - bomb.indexOf('[') - 1);
    const auto fill = [&](QByteArray text) {
        return text.replace("FILE", m_secretUrl).replace("HTTP", witness.url("x")).replace("BOMB", bomb);
    };
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(writeFile(work.filePath(QStringLiteral("sub/secret.ent")), kSecret));
    QVERIFY(writeFile(work.filePath(QStringLiteral("sub/decls.ent")), fill(entityFile)));
    writeFile(work.filePath(QStringLiteral("sub/module.xsl")),
        fill(doctype) + stylesheet("<xsl:output method='text'/><xsl:template match='/'>[" + body + "]</xsl:template>"));

    QList<QByteArray> outcomes;
    witness.run([&] {
        for (const char *instruction : { "import", "include" }) {
            const QByteArray main = stylesheet("<xsl:" + QByteArray(instruction) + " href='sub/module.xsl'/>");
            outcomes << outcome(
                [&] { return transformTexts("<x/>", main, work.filePath(QStringLiteral("main.xsl"))); });
        }
    });

    QCOMPARE(witness.connections(), 0);
    for (const QByteArray &result : std::as_const(outcomes)) {
        if (reads)
            QCOMPARE(result, "[" + kSecret + "]");
        else
            QVERIFY2(!result.contains(kSecret) && result.size() < 10000, result.left(200).constData());
    }
}

void TestHostile::entityBombsEndInParseError_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("billion laughs in content") << billionLaughs("content");
    QTest::newRow("billion laughs in an attribute value") << billionLaughs("attribute value");
    QTest::newRow("billion laughs in an attribute default") << billionLaughs("attribute");
    // One large entity referenced very often: 100 KB times 100 000.
    QByteArray quadratic = "<!DOCTYPE q [<!ENTITY big '" + QByteArray(100000, 'x') + "'>]><q>";
    quadratic += QByteArray("&big;").repeated(100000) + "</q>";
    QTest::newRow("quadratic blowup") << quadratic;
    QTest::newRow("parameter entities in the internal subset")
        << QByteArray("<!DOCTYPE p [<!ENTITY % a0 '" + QByteArray(50, 'a')
               + "'>"
                 "<!ENTITY % a1 '%a0;%a0;%a0;%a0;%a0;%a0;%a0;%a0;%a0;%a0;'>"
                 "<!ENTITY % a2 '%a1;%a1;%a1;%a1;%a1;%a1;%a1;%a1;%a1;%a1;'>"
                 "<!ENTITY % a3 '%a2;%a2;%a2;%a2;%a2;%a2;%a2;%a2;%a2;%a2;'>"
                 "<!ENTITY % a4 '%a3;%a3;%a3;%a3;%a3;%a3;%a3;%a3;%a3;%a3;'>"
                 "<!ENTITY % a5 '%a4;%a4;%a4;%a4;%a4;%a4;%a4;%a4;%a4;%a4;'>"
                 "<!ENTITY % a6 '%a5;%a5;%a5;%a5;%a5;%a5;%a5;%a5;%a5;%a5;'>"
                 "<!ENTITY % a7 '%a6;%a6;%a6;%a6;%a6;%a6;%a6;%a6;%a6;%a6;'>"
                 "<!ENTITY % a8 '%a7;%a7;%a7;%a7;%a7;%a7;%a7;%a7;%a7;%a7;'>"
                 "<!ENTITY e '%a8;'>]><p>&e;</p>");
    QTest::newRow("recursive entity") << QByteArray("<!DOCTYPE r [<!ENTITY a '&b;'><!ENTITY b '&a;'>]><r>&a;</r>");
}

// Each ends in a parse error (the test finishes, so in bounded time); as a file, as memo text, and
// inside a document that a stylesheet loads, which then yields nothing.
void TestHostile::entityBombsEndInParseError()
{
    QFETCH(QByteArray, text);
    const QString file = m_dir.filePath(QStringLiteral("bomb.xml"));
    QVERIFY(writeFile(file, text));
    QVERIFY_THROWS_EXCEPTION(ParseError, XmlDocument::parseText(text));
    QVERIFY_THROWS_EXCEPTION(ParseError, XmlDocument::parseFile(file));
    const QByteArray xsl
        = stylesheet("<xsl:output method='text'/><xsl:template match='/'>"
                     "[<xsl:value-of select=\"string-length(document('bomb.xml'))\"/>]</xsl:template>");
    const QByteArray result
        = outcome([&] { return transformTexts("<x/>", xsl, m_dir.filePath(QStringLiteral("m.xsl"))); });
    QVERIFY2(result == "[0]" || result.size() < 1000, result.left(200).constData());
}

// An attribute default is copied into every element that takes it: 1 MB on 20 000 elements grew
// to 20 GB until the kernel ended the program. The rows with a count of 0 must load whole.
void TestHostile::oneMegabyteThatNeedsTwentyGigabytes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("defaults"); // how many defaulted values the loaded document holds; 0: refused

    const auto elements = [](const QByteArray &declarations, const QByteArray &element, int count) -> QByteArray {
        return "<!DOCTYPE r [" + declarations + "]>\n<r>" + element.repeated(count) + "</r>";
    };
    const QByteArray megabyte(1000000, 'x');
    QTest::newRow("one megabyte default on 20 000 elements")
        << elements("<!ATTLIST e a CDATA '" + megabyte + "'>", "<e/>", 20000) << 0;
    QByteArray many;
    for (int i = 0; i < 50; ++i)
        many += " a" + QByteArray::number(i) + " CDATA '" + QByteArray(20000, 'y') + "'";
    QTest::newRow("fifty defaults on one element") << elements("<!ATTLIST e" + many + ">", "<e/>", 1000) << 0;
    QTest::newRow("a namespace declared by default")
        << elements("<!ATTLIST e xmlns:p CDATA 'urn:" + QByteArray(100000, 'u') + "'>", "<e/>", 20000) << 0;
    QTest::newRow("a default through an entity")
        << elements("<!ENTITY big '" + QByteArray(100000, 'z') + "'><!ATTLIST e a CDATA '&big;'>", "<e/>", 20000) << 0;
    // What real DTDs do: short defaults on many elements, far past the floor of a few MiB.
    QTest::newRow("xml:space on every element")
        << elements("<!ATTLIST p xml:space (default|preserve) 'preserve'>", "<p> t </p>", 300000) << 300000;
    QTest::newRow("forty bytes of defaults on 200 000 elements") << elements(
        "<!ATTLIST e a CDATA '" + QByteArray(20, 'v') + "' b NMTOKEN '" + QByteArray(20, 'w') + "'>",
        "<e>0123456789</e>", 200000) << 400000;
    QTest::newRow("one large default on one element")
        << elements("<!ATTLIST r a CDATA '" + megabyte + "'>", "<e/>", 10) << 1;
}

// As a file, as memo text, as a stylesheet, a module it imports and a document it loads: refused
// with the parse error's message in bounded time and memory, or loaded with every default.
void TestHostile::oneMegabyteThatNeedsTwentyGigabytes()
{
    QFETCH(QByteArray, text);
    QFETCH(int, defaults);
    const QString file = m_dir.filePath(QStringLiteral("defaults.xml"));
    QVERIFY(writeFile(file, text));
    const QString module = m_dir.filePath(QStringLiteral("defaults.xsl"));
    QVERIFY(writeFile(module, text));
    const QString base = m_dir.filePath(QStringLiteral("m.xsl"));
    const QByteArray imports = stylesheet("<xsl:import href='defaults.xsl'/>");
    const QByteArray loads = stylesheet("<xsl:output method='text'/><xsl:template match='/'>"
                                        "<xsl:value-of select=\"count(document('defaults.xml')//@*)\"/>"
                                        "</xsl:template>");
    if (defaults == 0) {
        // Should a default get through, the work meets a failed allocation, not the kernel.
        const std::optional<quint64> data = DataBound::currentDataSize();
        QVERIFY(data);
        const DataBound bound(*data + (quint64(1) << 30));
        const QString reason
            = QStringLiteral("Maximum amplification factor of attribute defaults exceeded\r\nLine: 2\r\n");
        for (const auto &parse : std::initializer_list<std::function<XmlDocument()>> {
                 [&] { return XmlDocument::parseText(text); }, [&] { return XmlDocument::parseFile(file); },
                 [&] { return XmlDocument::parseStylesheetText(text); } }) {
            try {
                parse();
                QFAIL("the document loaded");
            } catch (const ParseError &e) {
                QVERIFY2(e.message().startsWith(reason), qPrintable(e.message().left(200)));
                QCOMPARE(e.line(), qint64(2));
            }
        }
        for (const QByteArray &xsl : { imports, loads }) {
            const QByteArray result = outcome([&] { return transformTexts("<x/>", xsl, base); });
            QVERIFY2(result.startsWith(reason.toUtf8()), result.left(200).constData());
        }
        return;
    }
    const QByteArray serialized = XmlDocument::parseFile(file).serialize();
    QCOMPARE(serialized.count("='") + serialized.count("=\""), qsizetype(defaults));
    QCOMPARE(transformTexts("<x/>", loads, base), QByteArray::number(defaults));
}

void TestHostile::stylesheetCannotWriteOrReachOut_data()
{
    QTest::addColumn<QByteArray>("xsl");
    QTest::addColumn<bool>("fails"); // a refused access ends the transformation with a message

    const QByteArray exsl = " xmlns:exsl='http://exslt.org/common' extension-element-prefixes='exsl'";
    QTest::newRow("exsl:document into a new folder") << stylesheet(
        "<xsl:template match='/'><exsl:document href='made/out.txt' method='text'>x</exsl:document>"
        "</xsl:template>",
        exsl) << true;
    QTest::newRow("exsl:document beside") << stylesheet("<xsl:template match='/'><exsl:document href='out.txt'>x"
                                                        "</exsl:document></xsl:template>",
        exsl) << true;
    QTest::newRow("xsl:document in a version 1.1 stylesheet") << QByteArray(
        "<xsl:stylesheet version='1.1' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:template match='/'><xsl:document href='made/deeper/out.txt'>y</xsl:document>"
        "</xsl:template></xsl:stylesheet>") << true;
    QTest::newRow("exsl:document to the network")
        << stylesheet("<xsl:template match='/'><exsl:document href='HTTP'>x</exsl:document></xsl:template>", exsl)
        << true;
    QTest::newRow("document() on the network") << stylesheet(
        "<xsl:output method='text'/><xsl:template match='/'>[<xsl:value-of select=\"document('HTTP')\"/>]"
        "</xsl:template>") << true;
    QTest::newRow("import from the network")
        << stylesheet("<xsl:import href='HTTP'/><xsl:template match='/'/>") << true;
    QTest::newRow("include from the network")
        << stylesheet("<xsl:include href='HTTP'/><xsl:template match='/'/>") << true;
}

void TestHostile::stylesheetCannotWriteOrReachOut()
{
    QFETCH(QByteArray, xsl);
    QFETCH(bool, fails);
    const WorkFolder work; // relative addresses would land here
    QVERIFY(work.isValid());
    LoopbackWitness witness;
    QVERIFY(witness.listening());
    xsl.replace("HTTP", witness.url("x.xsl"));

    bool failed = false;
    QByteArray result;
    witness.run([&] {
        try {
            result = transformTexts("<r/>", xsl, work.filePath(QStringLiteral("main.xsl")));
        } catch (const TransformError &) {
            failed = true;
        }
    });
    QCOMPARE(failed, fails);
    QCOMPARE(witness.connections(), 0);
    QCOMPARE(folderEntries(work.path()), QStringList());
    if (!fails)
        QVERIFY2(!result.contains("x"), result.constData());
}

void TestHostile::deepNestingOnEveryPath_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("depth");

    const int depth = 100000;
    QTest::newRow("elements") << QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth) << depth;
    QTest::newRow("elements with attributes and text")
        << QByteArray("<a n='1'>t").repeated(depth) + QByteArray("</a>").repeated(depth) << depth;
    QTest::newRow("namespaces on every level")
        << QByteArray("<p:a xmlns:p='urn:x'>").repeated(depth) + QByteArray("</p:a>").repeated(depth) << depth;
    QTest::newRow("unclosed") << QByteArray("<a>").repeated(depth) << -1;
    QTest::newRow("content model") << "<!DOCTYPE a [<!ELEMENT a " + QByteArray("(").repeated(depth) + "b"
            + QByteArray(")").repeated(depth)
            + ">]><a/>" << -1;
}

// Parsing, serializing, loading as a file and transforming (as source and as stylesheet) each give
// a result or a clear error, never a crash.
void TestHostile::deepNestingOnEveryPath()
{
    QFETCH(QByteArray, text);
    QFETCH(int, depth);
    const QString file = m_dir.filePath(QStringLiteral("deep.xml"));
    QVERIFY(writeFile(file, text));

    if (depth < 0) {
        QVERIFY_THROWS_EXCEPTION(ParseError, XmlDocument::parseText(text));
        QVERIFY_THROWS_EXCEPTION(ParseError, XmlDocument::parseFile(file));
        return;
    }
    const XmlDocument doc = XmlDocument::parseText(text);
    QCOMPARE(doc.depth(), depth);
    const QByteArray serialized = doc.serialize();
    QCOMPARE(XmlDocument::parseText(serialized).depth(), depth);

    XmlDocComponent component;
    component.setFileName(file);
    component.setActive(true);
    QCOMPARE(component.document()->depth(), depth);
    QVERIFY(component.xml().size() > serialized.size()); // CR LF line ends

    const QByteArray count = stylesheet("<xsl:output method='text'/><xsl:template match='/'>"
                                        "<xsl:value-of select='count(//*)'/></xsl:template>");
    QCOMPARE(transformTexts(text, count, {}), QByteArray::number(depth));
    // A deep stylesheet: either compiled and run, or rejected with a message.
    try {
        transformTexts("<r/>", text, {});
    } catch (const TransformError &e) {
        QVERIFY(!e.message().isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestHostile)
#include "tst_core_hostile.moc"
