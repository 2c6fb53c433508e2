/*
 * Builds, drives and tears down the real main window for a test, replacing its dialogs and outside
 * calls with recorded, scripted ones. start() clears what the last test left and ends in reopen(),
 * which constructs the window from services(). The callbacks handed over there capture the
 * fixture, so window and test share its fields: the test sets answers, the window's calls read
 * them and append what was asked. The free functions at the end turn pages and make expected data.
 */
#include "WindowFixture.h"

#include "app/BrowserView.h"
#include "memo/view/Memo.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QTabWidget>
#include <QWebEngineView>
#include <QtTest>

using namespace sulvana;

bool WindowFixture::start(const QString &subfolder)
{
    // emplace destroys a WorkFolder left from an earlier start first, so the former current folder
    // is back before the new object records it.
    if (!m_dir.emplace(subfolder).isValid())
        return false;
    boxes.clear();
    prompts.clear();
    answers.clear();
    standingAnswer.clear();
    cursorBusyAtBox = false;
    paramsRequests.clear();
    paramsAnswer.reset();
    onBox = nullptr;
    printPrompt = nullptr;
    linePrompt = nullptr;
    programFolder.clear();
    writeCalls.target = &systemWriteCalls();
    dataBound = DataBound::forSystem;
    longWorkStarted = nullptr;
    networkFolders.clear();
    opened.clear();
    m_win.reset();
    if (!m_settingsDir.emplace().isValid())
        return false;
    settingsFile = m_settingsDir->filePath(QStringLiteral("sulvana.conf"));
    saveQuestions.clear();
    saveAnswer = SaveAnswer::Discard;
    return reopen({});
}

bool WindowFixture::reopen(const std::function<void(WindowServices &)> &adjust)
{
    // Assigning the new window alone would construct it while the old one still lived; the reset
    // keeps the two from overlapping.
    m_win.reset();
    WindowServices own = services();
    if (adjust)
        adjust(own);
    m_win = std::make_unique<TfXMLMain>(std::move(own));
    m_win->show();
    return QTest::qWaitForWindowExposed(m_win.get());
}

// The lambdas read the fixture's fields when called, not now, so a test can change a hook or
// answer while the window is open. The fixture must outlive any window built with these services.
WindowServices WindowFixture::services()
{
    WindowServices services;
    services.writeCalls = &writeCalls;
    services.programFolder
        = [this] { return programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder; };
    services.dataBound = [this] { return dataBound ? dataBound() : std::nullopt; };
    services.errorBox = [this](QWidget *parent, const QString &text) {
        boxes << text;
        const QCursor *cursor = QApplication::overrideCursor();
        // overrideCursor() is null when no override is set, which counts as not busy. Each box
        // overwrites the flag.
        cursorBusyAtBox = cursor && cursor->shape() == Qt::WaitCursor;
        if (onBox)
            onBox(parent, text);
    };
    services.filePrompt = [this](QWidget *, const FilePromptRequest &request) {
        prompts << request;
        // With answers {"a", "b"} and standingAnswer "c", successive prompts return a, b, c, c.
        return answers.isEmpty() ? standingAnswer : answers.takeFirst();
    };
    services.paramsPrompt = [this](QWidget *, const ParamsPromptRequest &request) {
        paramsRequests << request;
        return paramsAnswer;
    };
    services.printPrompt
        = [this](QWidget *parent, QPrinter &printer) { return printPrompt && printPrompt(parent, printer); };
    services.linePrompt = [this](QWidget *parent, qint64 current, qint64 last) {
        return linePrompt ? linePrompt(parent, current, last) : std::nullopt;
    };
    services.browserModule = QStringLiteral(SULVANA_BROWSER_MODULE);
    services.longWorkStarted = [this](WorkControl &control) {
        if (longWorkStarted)
            longWorkStarted(control);
    };
    services.networkConsent.folderAllowed
        = [this](const QString &folder) { return networkFolders.contains(QFileInfo(folder).canonicalFilePath()); };
    services.networkConsent.allowFolder = [this](const QString &folder) {
        // The canonical path resolves symbolic links, so a folder reached by two routes is one
        // entry.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!networkFolders.contains(canonical))
            networkFolders << canonical;
    };
    services.openExternally = [this](const QUrl &url) { opened << url; };
    services.settingsFile = [this] { return settingsFile; };
    services.saveQuestion = [this](QWidget *, const QStringList &memos) {
        saveQuestions << memos;
        return saveAnswer;
    };
    return services;
}

void WindowFixture::stop()
{
    // The window goes before its folders: dropping m_dir changes the current folder back and
    // deletes the work files.
    m_win.reset();
    m_dir.reset();
    m_settingsDir.reset();
}

void WindowFixture::turnToPreview()
{
    // Setting a tab widget to its current index emits no change signal, so the page's work would
    // not start without this detour.
    if (m_win->pcLehed->currentIndex() == TfXMLMain::PageHtml)
        turnTo(TfXMLMain::PageSource);
    turnTo(TfXMLMain::PageHtml);
}

bool WindowFixture::showHtml(const QString &html)
{
    if (m_shownIn == m_win.get() && m_shownHtml == html && m_win->pcLehed->currentIndex() == TfXMLMain::PageHtml)
        return true;
    m_win->mRes->setText(html);
    // showPreview() returns true for a load that ended in failure too; ok tells the two apart.
    bool ok = false;
    if (!showPreview(&ok) || !ok)
        return false;
    m_shownHtml = html;
    m_shownIn = m_win.get();
    return true;
}

bool WindowFixture::showPreview(bool *ok)
{
    // The spy must be connected before the page turns, or a load that finishes during the turn
    // would be missed.
    QSignalSpy loaded(m_win->wbHTML, &BrowserView::loadFinished);
    turnToPreview();
    if (!QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kLoadBound))
        return false;
    if (ok)
        *ok = loaded.first().first().toBool();
    return true;
}

void turnPage(TfXMLMain *window, int index)
{
    window->pcLehed->setCurrentIndex(index);
    // Queued calls arrive as MetaCall events; this delivers those pending for the window at once,
    // leaving its other events queued.
    QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
}

QWebEngineView *engineView(const BrowserView *browser)
{
    return qobject_cast<QWebEngineView *>(browser->view());
}

QString shownText(const QString &path)
{
    sulvana::XmlDocComponent doc;
    doc.setFileName(path);
    doc.setActive(true);
    return Memo::normalized(QString::fromUtf8(doc.xml()));
}

QByteArray pngPicture(int side, Qt::GlobalColor colour)
{
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to derive it from.
    picture.save(&buffer, "PNG");
    return bytes;
}
