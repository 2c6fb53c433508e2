// A stylesheet the document names on the network: fetched only on the user's word, with its
// modules from the same server, kept and used from the cache.
#include "WebServer.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "app/BrowserView.h"
#include "app/ErrorReport.h"
#include "app/NoticeBar.h"
#include "app/uXMLMain.h"
#include "memo/view/Memo.h"

#include <QAccessible>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace sulvana;

namespace {

// Drives the main window through loading a document whose xml-stylesheet instruction names a
// network address, with a local server in place of the network. A typical test scripts the
// server's replies, loads such a document, presses a button on the notice bar, then compares what
// the server was asked with the error boxes, the memos, the page shown and the files in the cache
// folder. The window, cache folder and server are new for each test and data row, so requests and
// cached copies never carry over; the certificates are made once for the whole class. The replies
// must be in place before the button is pressed, because that press starts the fetch.
QByteArray stylesheet(const QByteArray &top, const QByteArray &body)
{
    // The caller's top goes ahead of xsl:output because XSLT wants xsl:import before every other
    // child of the stylesheet element.
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>" + top
        + "<xsl:output method='text'/><xsl:template match='/'>" + body + "</xsl:template></xsl:stylesheet>";
}

// A module with one named template and no match template, so its word reaches the result only when
// kView calls it by name. That makes a module that was not loaded visible in the output.
QByteArray module(const QByteArray &top, const QByteArray &name, const QByteArray &word)
{
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>" + top
        + "<xsl:template name='" + name + "'>" + word + "</xsl:template></xsl:stylesheet>";
}

// The view stylesheet imports lib/imp.xsl, which includes ../inc.xsl: both resolve against the
// address of the module that names them.
const QByteArray kView = stylesheet(
    "<xsl:import href='lib/imp.xsl'/>", "vaade <xsl:call-template name='imp'/>-<xsl:call-template name='inc'/>");
// From /view.xsl the import gives /lib/imp.xsl, and from there ../inc.xsl gives /inc.xsl. The
// tests expect the requests in that order.
const QByteArray kImp = module("<xsl:include href='../inc.xsl'/>", "imp", "imporditud");
const QByteArray kInc = module({}, "inc", "kaasatud");
// Put together as "vaade ", then "imporditud" from the imported module, "-", and "kaasatud" from
// the included one. The full text therefore proves that both modules were found.
const QString kViewResult = QStringLiteral("vaade imporditud-kaasatud");

// False when the file cannot be opened or fewer bytes are taken than given. The file closes on
// return, before the window is told to read it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QStringList filesIn(const QString &folder)
{
    QStringList files;
    // Subfolders and hidden files count too, so the checks for an empty cache also catch a partial
    // file left anywhere under it.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Presses through the button's accessibility action instead of a mouse event at a position. The
// callers wait with QTRY macros for the outcome and do not expect it as soon as this returns.
void press(QPushButton *button)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

class TestWindowNetworkStylesheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fetch_data();
    void fetch();
    void declinedFetchesNothing();
    void copyUsedWithServerGone();
    void reloadFetchesAgain();
    void https_data();
    void https();
    void localFilesStayUnread();
    void escStopsTheFetch();

private:
    // Loads a document naming address by "Lae XML fail"; the bar then offers it.
    void loadDocumentNaming(const QString &address);
    // Presses "Lae ja näita" and waits for the command to end (a box, or the result page).
    void loadAndShow();

    WindowFixture m_fx;
    // Holds the generated keys and certificates as long as the test object lives; both server
    // identities are made in it.
    QTemporaryDir m_keys;
    std::optional<SignedServer> m_signed; // by the authority every window of these tests trusts
    // Vouched for by no authority the window is given, so a server using it must be refused.
    std::optional<QSslConfiguration> m_selfSigned;
    // Optional so that init can make a new empty folder for every test and cleanup can remove it
    // again.
    std::optional<QTemporaryDir> m_cache;
    // Owned here from init to cleanup. It speaks plain HTTP; the https test sets up a server of
    // its own.
    FixedServer *m_server = nullptr;
};

// Runs once, before any test. If it fails, Qt Test runs none of the tests, so init may dereference
// m_signed without asking.
void TestWindowNetworkStylesheet::initTestCase()
{
    QVERIFY(m_keys.isValid());
    m_signed = signedByTestAuthority(m_keys.path());
    QVERIFY2(m_signed, "openssl made no authority");
    m_selfSigned = selfSigned(m_keys.path());
    QVERIFY2(m_selfSigned, "openssl made no certificate");
}

void TestWindowNetworkStylesheet::init()
{
    QVERIFY(m_fx.start());
    m_cache.emplace();
    QVERIFY(m_cache->isValid());
    // The preview's file in a folder of the test's own: other tests show theirs meanwhile.
    m_fx.programFolder = m_fx.folder();
    // The window is opened again because the services are given to it as it is created.
    QVERIFY(m_fx.reopen([this](WindowServices &services) {
        // The path is captured by value, so the function does not depend on m_cache still holding
        // a folder when it is called.
        services.webStylesheetCache = [folder = m_cache->path()] { return folder; };
        // The "no answer" row expects this very limit in its message, as "1,5 sekundi"; change the
        // two together.
        services.networkTimeoutMs = 1500; // for the server that never answers
        services.extraAuthorities = m_signed->authority;
    }));
    m_server = new FixedServer;
    QVERIFY(m_server->listen());
}

void TestWindowNetworkStylesheet::cleanup()
{
    // The window stops before the server and the cache folder it was given are taken away.
    m_fx.stop();
    delete m_server;
    m_server = nullptr;
    m_cache.reset();
}

// Writes doc.xml anew at each call, so a test may call it twice. The address goes into the
// attribute unescaped and must hold no quote, ampersand or less-than sign.
void TestWindowNetworkStylesheet::loadDocumentNaming(const QString &address)
{
    const QString doc = m_fx.path(QStringLiteral("doc.xml"));
    QVERIFY(writeFile(doc,
        "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"" + address.toUtf8() + "\"?>\n<r/>\n"));
    // The file prompt's answer has to be waiting before the click that opens the prompt.
    m_fx.answerPrompts({ doc });
    m_fx.win()->bbtnLoadXMLClick();
    NoticeBar *bar = m_fx.win()->StylesheetBar;
    QVERIFY(!bar->isHidden());
    QCOMPARE(bar->message()->text(), QStringLiteral("Dokument nimetab laaditabeli v\u00f5rgus: %1.").arg(address));
    QCOMPARE(bar->buttons().size(), size_t(2));
    // The other tests pick the buttons by position, 0 to fetch and 1 to decline, so the order is
    // checked here with the texts.
    QCOMPARE(bar->buttons()[0]->text(), QStringLiteral("Lae ja n\u00e4ita"));
    QCOMPARE(bar->buttons()[1]->text(), QStringLiteral("Ei"));
}

void TestWindowNetworkStylesheet::loadAndShow()
{
    TfXMLMain *win = m_fx.win();
    press(win->StylesheetBar->buttons()[0]);
    // Either ending is enough, so a box left from before or a result page already in front would
    // end the wait at once. A test that loads twice has to turn back to the source page in
    // between.
    QTRY_VERIFY_WITH_TIMEOUT(!m_fx.boxes.isEmpty() || win->pcLehed->currentIndex() == TfXMLMain::PageHtml, kLoadBound);
}

void TestWindowNetworkStylesheet::fetch_data()
{
    QTest::addColumn<Replies>("replies"); // %1 in a reply: the server's address
    QTest::addColumn<QByteArrayList>("asked"); // what the server is asked, in order
    QTest::addColumn<QString>("failure"); // in the box, %1 the server's address; empty: shown

    const Replies good { { "/view.xsl", ok(kView) }, { "/lib/imp.xsl", ok(kImp) }, { "/inc.xsl", ok(kInc) } };
    QTest::newRow("modules on the same server")
        << good << QByteArrayList { "/view.xsl", "/lib/imp.xsl", "/inc.xsl" } << QString();
    // The modules resolve against the address named, as the processor resolves them.
    QTest::newRow("redirect on the same server over http")
        << Replies { { "/view.xsl", redirect(QStringLiteral("/v2/view.xsl")) }, { "/v2/view.xsl", ok(kView) },
               { "/lib/imp.xsl", ok(kImp) }, { "/inc.xsl", ok(kInc) } }
        << QByteArrayList { "/view.xsl", "/v2/view.xsl", "/lib/imp.xsl", "/inc.xsl" } << QString();
    QTest::newRow("module on another server")
        << Replies { { "/view.xsl", ok(stylesheet("<xsl:import href='http://localhost/imp.xsl'/>", "x")) } }
        << QByteArrayList { "/view.xsl" }
        << QStringLiteral("Laaditabel %1/view.xsl tahab moodulit teisest serverist: http://localhost/imp.xsl.");
    // A path without a scripted reply is answered with 404, so an empty list is all this row
    // needs.
    QTest::newRow("not found") << Replies {} << QByteArrayList { "/view.xsl" }
                               << QStringLiteral(
                                      "Aadressil %1/view.xsl pole laaditabelit: server vastas 404 Not Found.");
    // The first stylesheet arrives in good order here, yet the failure of its module fails the
    // whole load.
    QTest::newRow("module not found") << Replies { { "/view.xsl", ok(kView) } }
                                      << QByteArrayList { "/view.xsl", "/lib/imp.xsl" }
                                      << QStringLiteral("Aadressil %1/lib/imp.xsl pole laaditabelit");
    // The true makes the server take the request and never answer, which leaves the window's own
    // time limit to end the fetch.
    QTest::newRow("no answer") << Replies { { "/view.xsl", { {}, true } } } << QByteArrayList { "/view.xsl" }
                               << QStringLiteral("Aadressilt %1/view.xsl ei tulnud vastust 1,5 sekundi jooksul.");
    // 5 MB is 5 * 1024 * 1024 = 5242880 bytes, and the length announced is one more. The body sent
    // is only a few bytes, so the refusal must come from the header.
    QTest::newRow("too large by its length")
        << Replies { { "/view.xsl",
               { "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 5242881\r\nConnection: close\r\n\r\n"
                 "<xsl:stylesheet" } } }
        << QByteArrayList { "/view.xsl" }
        << QStringLiteral("Laaditabel %1/view.xsl on suurem kui 5 MB, seda ei laaditud.");
    // No length is announced and 6 * 1024 * 1024 = 6291456 bytes follow, so the limit can be
    // noticed only by counting what arrives.
    QTest::newRow("too large as it streams")
        << Replies { { "/view.xsl",
               { "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n", false, qint64(6) << 20 } } }
        << QByteArrayList { "/view.xsl" }
        << QStringLiteral("Laaditabel %1/view.xsl on suurem kui 5 MB, seda ei laaditud.");
    QTest::newRow("redirect to http on another server")
        << Replies { { "/view.xsl", redirect(QStringLiteral("http://localhost/view.xsl")) } }
        << QByteArrayList { "/view.xsl" }
        << QStringLiteral("Aadress %1/view.xsl suunab edasi aadressile http://localhost/view.xsl; sinna ei minda");
    // The reply points to itself. Six requests are the first one and five redirects followed; the
    // sixth redirect is refused.
    QTest::newRow("redirects without end")
        << Replies { { "/view.xsl", redirect(QStringLiteral("/view.xsl")) } }
        << QByteArrayList { "/view.xsl", "/view.xsl", "/view.xsl", "/view.xsl", "/view.xsl", "/view.xsl" }
        << QStringLiteral("Aadress %1/view.xsl suunab edasi liiga mitu korda.");
    // Well-formed markup, so it is the root element that gives it away, not the parser.
    QTest::newRow("a page, not a stylesheet")
        << Replies { { "/view.xsl", ok("<html><body>Tere</body></html>", "text/html") } }
        << QByteArrayList { "/view.xsl" }
        << QStringLiteral("Aadressilt %1/view.xsl tulnud vastus pole XSL-laaditabel.");
    // The expected text stops at the colon, since the parser's own words follow it.
    QTest::newRow("not well-formed") << Replies { { "/view.xsl", ok("<xsl:stylesheet") } }
                                     << QByteArrayList { "/view.xsl" }
                                     << QStringLiteral("Aadressilt %1/view.xsl tulnud vastus pole XSL-laaditabel: ");
}

void TestWindowNetworkStylesheet::fetch()
{
    QFETCH(Replies, replies);
    QFETCH(QByteArrayList, asked);
    QFETCH(QString, failure);

    TfXMLMain *win = m_fx.win();
    // The address without a path, to fill %1 in the expected message.
    const QString server = m_server->address({});
    m_server->replies = replies;
    const QString address = m_server->address(QStringLiteral("/view.xsl"));
    loadDocumentNaming(address);
    QVERIFY(m_server->asked.isEmpty()); // nothing before the user's word

    loadAndShow();
    QCOMPARE(m_server->asked, asked);
    for (const QByteArray &head : m_server->heads) {
        // The line break before the name ties the match to the start of a header line, and lower
        // case is used because header names ignore case.
        QVERIFY2(!head.toLower().contains("\r\ncookie:"), head.constData());
        QVERIFY2(!head.toLower().contains("\r\nauthorization:"), head.constData());
    }
    if (failure.isEmpty()) {
        QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
        QCOMPARE(win->stylesheetBase(), address);
        // The served bytes go through the memo's own normalization first, or differences in form
        // alone would fail the comparison.
        QCOMPARE(win->mXSL->text(), Memo::normalized(QString::fromUtf8(kView)));
        QCOMPARE(win->pcLehed->currentIndex(), TfXMLMain::PageHtml);
        // The page "Tulemus" ran with the modules from the cache.
        QTRY_COMPARE(win->mRes->text(), kViewResult);
        // One file for each stylesheet, not for each request: the redirect row makes four requests
        // and still keeps three files.
        QCOMPARE(filesIn(m_cache->path()).size(), 3);
        QVERIFY(win->StylesheetBar->isHidden());
        return;
    }
    QCOMPARE(m_fx.boxes.size(), 1);
    // Some rows give only the beginning of the message, so it is searched for and not compared
    // whole.
    QVERIFY2(m_fx.boxes[0].contains(failure.arg(server)), qPrintable(m_fx.boxes[0]));
    QVERIFY(win->mXSL->text().isEmpty());
    QVERIFY(win->stylesheetBase().isEmpty());
    QCOMPARE(win->pcLehed->currentIndex(), TfXMLMain::PageSource);
    // All or nothing: when a module fails, the stylesheet already fetched is not kept either.
    QCOMPARE(filesIn(m_cache->path()), QStringList());
    // Offered again, for another try.
    QVERIFY(!win->StylesheetBar->isHidden());
    QCOMPARE(win->StylesheetBar->buttons().size(), size_t(2));
}

void TestWindowNetworkStylesheet::declinedFetchesNothing()
{
    TfXMLMain *win = m_fx.win();
    m_server->replies = { { "/view.xsl", ok(kView) } };
    loadDocumentNaming(m_server->address(QStringLiteral("/view.xsl")));
    press(win->StylesheetBar->buttons()[1]);
    // Waits until the press has taken effect; otherwise the checks below, all for something
    // absent, could pass before anything had happened.
    QTRY_VERIFY(win->StylesheetBar->isHidden());
    QVERIFY(m_server->asked.isEmpty());
    QVERIFY(win->mXSL->text().isEmpty());
    QVERIFY(m_fx.boxes.isEmpty());
    QCOMPARE(filesIn(m_cache->path()), QStringList());
}

void TestWindowNetworkStylesheet::copyUsedWithServerGone()
{
    TfXMLMain *win = m_fx.win();
    const QString address = m_server->address(QStringLiteral("/view.xsl"));
    m_server->replies = { { "/view.xsl", ok(kView) }, { "/lib/imp.xsl", ok(kImp) }, { "/inc.xsl", ok(kInc) } };
    loadDocumentNaming(address);
    loadAndShow();
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
    const QStringList kept = filesIn(m_cache->path());
    QCOMPARE(kept.size(), 3);

    // Offline: the same address again comes from the copy, its modules too.
    m_server->close();
    // Away from the result page, or the wait in loadAndShow would be over before the second load
    // began.
    m_fx.turnTo(TfXMLMain::PageSource);
    // Both memos are emptied so that the texts compared below can come only from the second load.
    win->mXSL->setText(QString());
    win->mRes->setText(QString());
    loadDocumentNaming(address);
    loadAndShow();
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
    QCOMPARE(win->mXSL->text(), Memo::normalized(QString::fromUtf8(kView)));
    QCOMPARE(win->stylesheetBase(), address);
    QTRY_COMPARE(win->mRes->text(), kViewResult);

    // Fetched again on the reload's word: it fails and keeps what there was.
    QVERIFY(!win->reloadWebStylesheet());
    QCOMPARE(m_fx.boxes.size(), 1);
    QVERIFY2(m_fx.boxes[0].contains(QStringLiteral("ei saanud \u00fchendust")), qPrintable(m_fx.boxes[0]));
    QVERIFY2(m_fx.boxes[0].contains(address), qPrintable(m_fx.boxes[0]));
    QCOMPARE(win->mXSL->text(), Memo::normalized(QString::fromUtf8(kView)));
    QCOMPARE(filesIn(m_cache->path()), kept);
}

// F5 renews the copy: the stylesheet is fetched again (once read from disk as a file's name, the
// address would have failed as a missing file), its parameters kept.
void TestWindowNetworkStylesheet::reloadFetchesAgain()
{
    TfXMLMain *win = m_fx.win();
    m_server->replies = { { "/view.xsl", ok(kView) }, { "/lib/imp.xsl", ok(kImp) }, { "/inc.xsl", ok(kInc) } };
    loadDocumentNaming(m_server->address(QStringLiteral("/view.xsl")));
    loadAndShow();
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
    // The later check asks for exactly one request more than this, which a reload served from the
    // cache would not bring.
    const qsizetype before = m_server->asked.count("/view.xsl");
    QCOMPARE(before, 1);
    // As a user presses it: on the page shown.
    QTRY_VERIFY_WITH_TIMEOUT(win->wbHTML->hasDocument() && !win->wbHTML->loading(), kLoadBound);
    win->actReload->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->asked.count("/view.xsl"), before + 1, kLoadBound);
    // The request count rises before the page is finished, so the result is compared only once
    // loading has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!win->wbHTML->loading(), kLoadBound);
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
    QCOMPARE(win->mRes->text(), kViewResult);
    QVERIFY2(!win->StatusBar1->currentMessage().contains(QStringLiteral("muudetud")),
        qPrintable(win->StatusBar1->currentMessage()));
}

void TestWindowNetworkStylesheet::https_data()
{
    QTest::addColumn<bool>("trusted"); // signed by the tests' authority, else self-signed
    QTest::newRow("signed by a trusted authority") << true;
    QTest::newRow("self-signed") << false;
}

// TLS as Qt checks it: a certificate of an authority the window trusts serves the stylesheet
// and its modules; a self-signed one is refused before anything is asked.
void TestWindowNetworkStylesheet::https()
{
    QFETCH(bool, trusted);
    TfXMLMain *win = m_fx.win();
    FixedServer secure;
    // Either pointer leads into a member that outlives the server; &* takes the address of the
    // value inside the optional.
    QVERIFY(secure.listen(trusted ? &m_signed->tls : &*m_selfSigned));
    secure.replies = { { "/view.xsl", ok(kView) }, { "/lib/imp.xsl", ok(kImp) }, { "/inc.xsl", ok(kInc) } };
    const QString address = secure.address(QStringLiteral("/view.xsl"));

    loadDocumentNaming(address);
    loadAndShow();
    if (trusted) {
        QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
        QCOMPARE(secure.asked, QByteArrayList({ "/view.xsl", "/lib/imp.xsl", "/inc.xsl" }));
        QCOMPARE(win->stylesheetBase(), address);
        QCOMPARE(win->pcLehed->currentIndex(), TfXMLMain::PageHtml);
        QTRY_COMPARE(win->mRes->text(), kViewResult);
        QCOMPARE(filesIn(m_cache->path()).size(), 3);
        return;
    }
    // The expected text ends at the colon, after which the reason for the refusal follows.
    QCOMPARE(m_fx.boxes.size(), 1);
    QVERIFY2(m_fx.boxes[0].contains(QStringLiteral("Serveri 127.0.0.1 sertifikaati ei usaldata, laaditabelit %1 ei "
                                                   "laaditud: ")
                                        .arg(address)),
        qPrintable(m_fx.boxes[0]));
    QVERIFY(secure.asked.isEmpty());
    QVERIFY(win->mXSL->text().isEmpty());
    QCOMPARE(filesIn(m_cache->path()), QStringList());
}

// A stylesheet from the network reads none of the user's files, though the same stylesheet
// loaded from a file may.
void TestWindowNetworkStylesheet::localFilesStayUnread()
{
    TfXMLMain *win = m_fx.win();
    const QString secret = m_fx.path(QStringLiteral("secret.xml"));
    QVERIFY(writeFile(secret, "<s>salajane</s>"));
    // The brackets show that the template ran even when document() yields nothing. The path is
    // turned into an encoded file URL, so that spaces and the like do not break it.
    const QByteArray reads
        = stylesheet({}, "[<xsl:value-of select=\"document('" + QUrl::fromLocalFile(secret).toEncoded() + "')\"/>]");
    m_server->replies = { { "/view.xsl", ok(reads) } };
    loadDocumentNaming(m_server->address(QStringLiteral("/view.xsl")));
    loadAndShow();
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
    // An empty memo would pass the check for the missing word, so a result has to be there first.
    QTRY_VERIFY(!win->mRes->text().isEmpty());
    QVERIFY2(!win->mRes->text().contains(QStringLiteral("salajane")), qPrintable(win->mRes->text()));
    // The refusal appears in the result text, not in a box, which is why the boxes are expected to
    // be empty above.
    QVERIFY2(win->mRes->text().contains(QStringLiteral("denied")), qPrintable(win->mRes->text()));

    // The control: the same text from a local file reads it.
    const QString local = m_fx.path(QStringLiteral("reads.xsl"));
    QVERIFY(writeFile(local, reads));
    m_fx.answerPrompts({ local });
    win->bbtnLoadXSLClick();
    // The base is now a file path instead of a network address, while the stylesheet text is the
    // same as before.
    QCOMPARE(win->stylesheetBase(), local);
    m_fx.turnTo(TfXMLMain::PageResult);
    QTRY_COMPARE(win->mRes->text(), QStringLiteral("[salajane]"));
}

void TestWindowNetworkStylesheet::escStopsTheFetch()
{
    TfXMLMain *win = m_fx.win();
    m_server->replies = { { "/view.xsl", { {}, true } } };
    loadDocumentNaming(m_server->address(QStringLiteral("/view.xsl")));
    // Esc once the request has reached the server, which never answers.
    m_fx.longWorkStarted = [this, win](WorkControl &) {
        QTimer::singleShot(0, win, [this, win] {
            // An Esc sent before the request had gone out would not show that a running fetch can
            // be stopped. If no request comes within the bound, no key is sent.
            if (QTest::qWaitFor([this] { return !m_server->asked.isEmpty(); }, kLoadBound))
                QTest::keyClick(win, Qt::Key_Escape);
        });
    };
    press(win->StylesheetBar->buttons()[0]);
    // loadAndShow does not fit here: a stopped fetch ends with neither a box nor the result page,
    // only with the bar offered again.
    QTRY_VERIFY_WITH_TIMEOUT(!m_server->asked.isEmpty() && !win->StylesheetBar->isHidden(), kLoadBound);
    // Running into the time limit would have brought a box, so its absence shows that Esc ended
    // the fetch.
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
    QVERIFY(win->mXSL->text().isEmpty());
    QCOMPARE(win->pcLehed->currentIndex(), TfXMLMain::PageSource);
    QCOMPARE(filesIn(m_cache->path()), QStringList());
}

SULVANA_WINDOW_TEST_MAIN(TestWindowNetworkStylesheet)
#include "tst_window_network_stylesheet.moc"
