#include "app/uXMLMain.h"

#include "app/BrowserView.h"
#include "app/ErrorReport.h"
#include "app/FilePrompt.h"
#include "app/Icons.h"
#include "app/LongWork.h"
#include "app/MessageStrip.h"
#include "app/NoticeBar.h"
#include "app/SourceWatch.h"
#include "app/TreeExpander.h"
#include "app/TreeModel.h"
#include "commands/DocumentProlog.h"
#include "commands/NetworkStylesheet.h"
#include "commands/PackedRule.h"
#include "commands/ResultFiles.h"
#include "commands/StylesheetLink.h"
#include "commands/StylesheetParamList.h"
#include "commands/TransformPage.h"
#include "commands/TreeLog.h"
#include "commands/XmlLoad.h"
#include "commands/XslLoad.h"
#include "io/FileServices.h"
#include "memo/view/Memo.h"
#include "net/StylesheetDownload.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDataStream>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSslCertificate>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <utility>

using namespace sulvana;

namespace {

// The memos' pages by name, as their tabs read without the mark of edits not saved.
const QString kSourcePageName = QStringLiteral("XML l\u00e4htefail");
const QString kStylesheetPageName = QStringLiteral("XSL fail");

// How soon a page turned while other work runs asks again to do its own work.
constexpr int kPageRetryMs = 50;

// Sharp on paper, modest in memory (see actPrintExecute).
constexpr int kPrintDpi = 300;

// A file changed on disk remakes the page by itself only below this size: above it the
// transformation would hold the window up at every save.
constexpr qint64 kWatchRerunBytes = 10 * 1024 * 1024;

// A memo's baseline revision that its text never has: the memo counts as edited.
constexpr quint64 kEditedRevision = ~quint64(0);

// The wait cursor for the length of a page's work; on every path the cursor is back to what it
// was before.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

QFrame *buttonBar(QWidget *page)
{
    auto *panel = new QFrame(page);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setFixedHeight(41);
    return panel;
}

QPushButton *pictureButton(QWidget *panel, const QString &caption, const QPixmap &picture, int width)
{
    auto *button = new QPushButton(QIcon(picture), caption, panel);
    button->setIconSize(QSize(16, 16));
    button->setGeometry(8, 8, width, 25);
    return button;
}

QWidget *page(QTabWidget *pages, const QString &caption)
{
    auto *sheet = new QWidget;
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pages->addTab(sheet, caption);
    return sheet;
}

// The memo line where the parser's line starts: the parser counts LF (CR LF once) but not a
// lone CR, which the memo shows as a line break of its own.
qint64 memoLine(const MemoText &text, qint64 parserLine)
{
    const QByteArray bytes = text.utf8();
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    for (qint64 n = 1; n < parserLine && p < end; ++n) {
        const void *lf = std::memchr(p, '\n', size_t(end - p));
        if (!lf)
            return text.lineCount();
        p = static_cast<const char *>(lf) + 1;
    }
    return text.posOfByte(p - bytes.constData()).line + 1;
}

// A name given rather than chosen is reported when it is no file.
void requireFile(const QString &name)
{
    if (!fileExists(name))
        throwNoFile(name);
}

// The local files a drag carries when the window takes it: one or two, no folder, nothing from
// another host; else none.
QStringList draggedFiles(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || urls.size() > 2)
        return {};
    QStringList files;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == u"localhost"))
            return {};
        QUrl local = url;
        local.setHost(QString());
        const QString path = local.toLocalFile();
        if (path.isEmpty() || QFileInfo(path).isDir())
            return {};
        files << path;
    }
    return files;
}

// The drop's action: a copy, or a link where the source offers no copy; never a move, which
// would have the source delete the user's file. False when neither is offered.
bool takeDrag(QDropEvent *event)
{
    // A dialog open (a file prompt, a box) answers first: the file would load under it.
    if (QApplication::activeModalWidget() || draggedFiles(event->mimeData()).isEmpty())
        return false;
    const Qt::DropActions offered = event->possibleActions();
    if (offered & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else if (offered & Qt::LinkAction)
        event->setDropAction(Qt::LinkAction);
    else
        return false;
    event->accept();
    return true;
}

bool sameFile(const QString &a, const QString &b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return canonicalA.isEmpty() ? fullPath(a) == fullPath(b) : canonicalA == QFileInfo(b).canonicalFilePath();
}

} // namespace

TfXMLMain::TfXMLMain(WindowServices services, QWidget *parent)
    : QMainWindow(parent)
    , m_services(std::move(services))
{
    buildControls();
    m_longWork = std::make_unique<LongWork>(this, StatusBar1, m_services.longWorkStarted, m_services.dataBound);
    TreeView1Expander = new TreeExpander(TreeView1, *m_longWork);
    buildSettingsControls();
    buildSaving();
}

TfXMLMain::~TfXMLMain()
{
    saveWindowSettings();
}

void TfXMLMain::buildControls()
{
    setWindowTitle(QStringLiteral("Sulvana :: IT Virelant 2005"));
    setWindowIcon(programIcon());
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    pcLehed = new QTabWidget(this);
    pcLehed->setTabPosition(QTabWidget::North);
    pcLehed->setDocumentMode(false);
    pcLehed->tabBar()->setExpanding(false);
    pcLehed->tabBar()->setUsesScrollButtons(true);
    setCentralWidget(pcLehed);

    TabSheet1 = page(pcLehed, QStringLiteral("XML l\u00e4htefail"));
    TabSheet2 = page(pcLehed, QStringLiteral("XSL fail"));
    TabSheet3 = page(pcLehed, QStringLiteral("Tulemus"));
    TabSheet4 = page(pcLehed, QStringLiteral("Vaata tulemust HTMLina"));
    TabSheet5 = page(pcLehed, QStringLiteral("XML puu"));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(true);
    StatusBar1->setFixedHeight(19);
    setStatusBar(StatusBar1);

    // Page 0: XML source.
    Panel1 = buttonBar(TabSheet1);
    cbPacked = new QCheckBox(QStringLiteral("Fail mille avad on pakitud"), Panel1);
    // Where Tahoma is missing, a wider face would clip the caption at the designed width.
    cbPacked->setGeometry(136, 16, qMax(153, cbPacked->sizeHint().width()), 17);
    cbPacked->setToolTip(QStringLiteral("Tegu on pakitud failiga"));
    bbtnLoadXML = pictureButton(Panel1, QStringLiteral("Lae XML fail"), loadPicture(), 121);
    mXML = new Memo(TabSheet1);
    mXML->setAccessibleName(QStringLiteral("XML l\u00e4htefail"));
    mXML->setHighlighting(Memo::Highlighting::Xml);
    TabSheet1->layout()->addWidget(Panel1);
    TabSheet1->layout()->addWidget(mXML);

    // Page 1: stylesheet.
    Panel2 = buttonBar(TabSheet2);
    bbtnLoadXSL = pictureButton(Panel2, QStringLiteral("Lae XLS fail"), loadPicture(), 121);
    mXSL = new Memo(TabSheet2);
    mXSL->setAccessibleName(QStringLiteral("XSL fail"));
    mXSL->setHighlighting(Memo::Highlighting::Xml);
    miParams = new QAction(QStringLiteral("Parameetrid\u2026"), mXSL);
    mXSL->addAction(miParams);
    TabSheet2->layout()->addWidget(Panel2);
    TabSheet2->layout()->addWidget(mXSL);

    // Page 2: result.
    Panel3 = buttonBar(TabSheet3);
    bbtnSave = pictureButton(Panel3, QStringLiteral("Salvesta tulemus faili"), savePicture(), 145);
    mRes = new Memo(TabSheet3);
    mRes->setAccessibleName(QStringLiteral("Tulemus"));
    mRes->setHighlighting(Memo::Highlighting::XmlWhenMarkup);
    MessageStrip1 = new MessageStrip(TabSheet3);
    TabSheet3->layout()->addWidget(Panel3);
    TabSheet3->layout()->addWidget(mRes);
    TabSheet3->layout()->addWidget(MessageStrip1);
    for (Memo *memo : { mXML, mXSL, mRes })
        memo->setLinePrompt(m_services.linePrompt);

    // Page 3: the result as a web page.
    Panel4 = buttonBar(TabSheet4);
    btnSaveHtmlTxt = pictureButton(Panel4, QStringLiteral("Salvesta tekstina"), savePicture(), 145);
    wbHTML = new BrowserView(m_services.browserModule, TabSheet4);
    wbHTML->setAccessibleName(QStringLiteral("Vaata tulemust HTMLina"));
    TabSheet4->layout()->addWidget(Panel4);
    TabSheet4->layout()->addWidget(wbHTML);
    actPrint = new QAction(QStringLiteral("Prindi\u2026"), this);
    actPrint->setShortcut(QKeySequence::Print);
    actPrint->setShortcutContext(Qt::WindowShortcut);
    actPrint->setEnabled(false);
    addAction(actPrint);
    actSavePdf = new QAction(QStringLiteral("Salvesta PDF-ina\u2026"), this);
    actReload = new QAction(QStringLiteral("V\u00e4rskenda"), this);
    actReload->setShortcut(QKeySequence::Refresh);
    actReload->setShortcutContext(Qt::WindowShortcut);
    addAction(actReload);
    mRes->addAction(actReload);
    wbHTML->setNetworkConsent(m_services.networkConsent);
    connect(wbHTML, &BrowserView::statusMessage, StatusBar1, &QStatusBar::showMessage);

    // Page 4: the tree.
    TreeView1 = new QTreeView(TabSheet5);
    TreeView1->setAccessibleName(QStringLiteral("XML puu"));
    TreeView1Model = new TreeModel(TreeView1);
    configureTreeView(TreeView1, TreeView1Model);
    TabSheet5->layout()->addWidget(TreeView1);

    // Tab order: the check box before the button on page 0; the browser before its bar.
    setTabOrder(cbPacked, bbtnLoadXML);
    setTabOrder(bbtnLoadXML, mXML);
    setTabOrder(bbtnLoadXSL, mXSL);
    setTabOrder(bbtnSave, mRes);
    setTabOrder(mRes, MessageStrip1->list());
    setTabOrder(wbHTML, btnSaveHtmlTxt);

    move(0, 0);
    resize(495, 323);

    connect(bbtnLoadXML, &QPushButton::clicked, this, &TfXMLMain::bbtnLoadXMLClick);
    connect(bbtnLoadXSL, &QPushButton::clicked, this, &TfXMLMain::bbtnLoadXSLClick);
    connect(bbtnSave, &QPushButton::clicked, this, &TfXMLMain::bbtnSaveClick);
    connect(btnSaveHtmlTxt, &QPushButton::clicked, this, &TfXMLMain::btnSaveHtmlTxtClick);
    // Queued, as the page turns below: a screen reader's press on a menu entry returns first.
    connect(actPrint, &QAction::triggered, this, &TfXMLMain::actPrintExecute, Qt::QueuedConnection);
    connect(actSavePdf, &QAction::triggered, this, &TfXMLMain::actSavePdfExecute, Qt::QueuedConnection);
    connect(
        pcLehed, &QTabWidget::currentChanged, actPrint, [this](int index) { actPrint->setEnabled(index == PageHtml); });
    // Chosen from a menu, or pressed by a screen reader inside its call: the dialog opens once the
    // menu has closed and the call has been answered.
    connect(miParams, &QAction::triggered, this, &TfXMLMain::miParamsClick, Qt::QueuedConnection);
    connect(MessageStrip1, &MessageStrip::lineRequested, this, &TfXMLMain::showStylesheetLine);
    connect(MessageStrip1, &MessageStrip::sourceLineRequested, this, &TfXMLMain::showSourceLine);
    // A screen reader turns a page through the tab's accessible action, which changes the page
    // inside its call on the accessibility bus; the page's work (a transformation, a prompt, a
    // box: each a loop of its own) runs once that call has been answered, not nested inside it.
    // Buttons need nothing: their accessible press already clicks from a timer.
    connect(pcLehed, &QTabWidget::currentChanged, this, &TfXMLMain::pcLehedChange, Qt::QueuedConnection);

    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages from anywhere inside the page control.
    qApp->installEventFilter(this);

    StylesheetBar = new NoticeBar(QStringLiteral("Dokumendi laaditabel"), TabSheet1);
    static_cast<QVBoxLayout *>(TabSheet1->layout())->insertWidget(0, StylesheetBar);
    // Read before the page's own controls, which follow it in their order.
    setTabOrder(StylesheetBar->message(), cbPacked);
    setTabOrder(cbPacked, bbtnLoadXML);
    setTabOrder(bbtnLoadXML, mXML);
    // The memos take no drop of their own: a file dropped on them comes here.
    setAcceptDrops(true);
    connect(actReload, &QAction::triggered, this, &TfXMLMain::actReloadExecute, Qt::QueuedConnection);
    m_sourceWatch = new SourceWatch(this);
    connect(m_sourceWatch, &SourceWatch::changed, this, &TfXMLMain::sourcesChanged);

    // Back and forward on the rendered page, from its keys, its mouse buttons and its menu.
    actBack = new QAction(QStringLiteral("Tagasi"), wbHTML);
    actBack->setShortcut(QKeySequence::Back);
    actForward = new QAction(QStringLiteral("Edasi"), wbHTML);
    actForward->setShortcut(QKeySequence::Forward);
    for (QAction *action : { actBack, actForward }) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setEnabled(false);
        wbHTML->addAction(action);
    }
    wbHTML->setMenuActions({ actBack, actForward, actReload, actPrint, actSavePdf });
    // Queued as the other menu entries: a screen reader's press returns first.
    connect(actBack, &QAction::triggered, this, &TfXMLMain::actBackExecute, Qt::QueuedConnection);
    connect(actForward, &QAction::triggered, this, &TfXMLMain::actForwardExecute, Qt::QueuedConnection);
    // Told inside the engine's callbacks; acted on once they have returned.
    connect(wbHTML, &BrowserView::linkRequested, this, &TfXMLMain::followLink, Qt::QueuedConnection);
    connect(wbHTML, &BrowserView::historyRequested, this, &TfXMLMain::goInHistory, Qt::QueuedConnection);
}

bool TfXMLMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::Close)
        saveWindowSettings();
    // The wheel over the tab row would turn pages, each turn running that page's work; only
    // clicks and keys turn pages.
    if (event->type() == QEvent::Wheel && watched == pcLehed->tabBar())
        return true;
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        const bool backward
            = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        auto *widget = qobject_cast<QWidget *>(watched);
        if (ctrl && (forward || backward) && widget && widget->window() == this
            && (widget == pcLehed || pcLehed->isAncestorOf(widget))) {
            const int count = pcLehed->count();
            pcLehed->setCurrentIndex((pcLehed->currentIndex() + (forward ? 1 : count - 1)) % count);
            return true;
        }
        // The tree view's own "*" expands a large tree in one go, the window frozen meanwhile.
        if (key->key() == Qt::Key_Asterisk && watched == TreeView1) {
            runCommand([&] { TreeView1Expander->expandAll(TreeView1->currentIndex()); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfXMLMain::runCommand(const std::function<void()> &work)
{
    // Input during long work waits for its end, but a screen reader can still press a button or
    // turn a page through its actions; no command starts on top of the work.
    if (!m_longWork->running()) {
        guarded(this, m_services.errorBox, work);
        if (const std::function<void()> next = std::exchange(m_afterErrorBox, {}))
            next();
    }
    // A command may have loaded or saved a memo, or put back an equal text.
    updateEditMarks();
}

void TfXMLMain::runLongWork(const std::function<void(sulvana::WorkControl *)> &work)
{
    m_longWork->run(work);
}

void TfXMLMain::pcLehedChange(int index)
{
    // Turned while long work runs (by the command line's second turn, or a screen reader's action,
    // which input held during the work does not cover): the page's work follows that work.
    // Turned by a click (a tab turns on the press): it waits for the button to come up. The
    // browser's first page makes Qt replace the window's native window, and Qt's X11 plugin
    // would keep the old one, which took the press, as the window of an unreleased click: the
    // next window hidden (a file dialog closing) then reads the freed window and crashes.
    if (m_longWork->running() || QGuiApplication::mouseButtons() != Qt::NoButton) {
        QTimer::singleShot(kPageRetryMs, this, [this, index] { pcLehedChange(index); });
        return;
    }
    runCommand([&] {
        WaitCursor wait;
        runPageWork(index);
    });
}

void TfXMLMain::runPageWork(int index)
{
    switch (index) {
    case PageResult:
        transformPage();
        break;
    case PageHtml:
        makeResultCurrent();
        showResultPage();
        break;
    case PageTree:
        showTreePage();
        break;
    default:
        break;
    }
}

void TfXMLMain::transformPage()
{
    // A parse failure goes to the error box and leaves mRes as it was; the memo that failed
    // gets its caret on the error's line.
    const QByteArray source = mXML->utf8Text();
    const QByteArray stylesheet = mXSL->utf8Text();
    TransformOutcome outcome;
    MessageLog messages;
    StylesheetParams params = m_params;
    QStringList modules;
    const QString webCache = m_services.webStylesheetCache ? m_services.webStylesheetCache() : QString();
    try {
        // The memo's own buffer, shared: while it is the text XMLDoc gave, the loaded document
        // stands in for its parse.
        runLongWork([&](sulvana::WorkControl *work) {
            params = usableParams(params, stylesheet, m_xslFileName, webCache, work);
            outcome = sulvana::transformPage(
                { source, &XMLDoc }, stylesheet, m_xslFileName, params, work,
                [&](const sulvana::StylesheetMessageView &message) { messages.add(message); }, nullptr, &modules,
                webCache);
        });
        m_params = params;
    } catch (const MemoParseError &e) {
        throwMemoParseError(e);
    }
    mRes->setUtf8Text(outcome.text);
    resultMade();
    m_moduleFiles = modules;
    watchSources();
    MessageStrip1->setMessages(messages, m_xslFileName);
    if (outcome.failed)
        showFailureInStrip(outcome);
    // A failure while running in the main stylesheet: the caret on its instruction, as for a
    // parse failure.
    if (outcome.failedLine > 0)
        mXSL->goToLine(memoLine(mXSL->document(), outcome.failedLine));
}

void TfXMLMain::showStylesheetLine(qint64 line)
{
    pcLehed->setCurrentIndex(PageStylesheet);
    mXSL->goToLine(memoLine(mXSL->document(), line));
    mXSL->setFocus();
}

void TfXMLMain::throwMemoParseError(const MemoParseError &e)
{
    const bool source = e.memo() == MemoParseError::Memo::Source;
    const QString &name = source ? kSourcePageName : kStylesheetPageName;
    MessageStrip1->setMessages({}, m_xslFileName);
    MessageStrip1->setFailure(e.shownText(name),
        source ? MessageStrip::FailurePlace::Source : MessageStrip::FailurePlace::Stylesheet, e.line());
    const qint64 line = e.line();
    // Once the box is closed (the wait cursor gone first): the caret on the line in its memo.
    m_afterErrorBox = [this, source, line] { source ? showSourceLine(line) : showStylesheetLine(line); };
    throw sulvana::Error(e.boxText(name));
}

void TfXMLMain::showFailureInStrip(const TransformOutcome &outcome)
{
    using Place = MessageStrip::FailurePlace;
    const bool main = outcome.failureLine <= 0 || inMainStylesheet(outcome.failureFile, m_xslFileName);
    const QString where = main ? kStylesheetPageName : QFileInfo(outcome.failureFile).fileName();
    MessageStrip1->setFailure(MessageStrip::placedText(where, outcome.failureLine, outcome.shownFailure),
        main ? Place::Stylesheet : Place::Elsewhere, outcome.failureLine);
}

void TfXMLMain::showSourceLine(qint64 line)
{
    pcLehed->setCurrentIndex(PageSource);
    mXML->goToLine(memoLine(mXML->document(), line));
    mXML->setFocus();
}

void TfXMLMain::showTreePage()
{
    TreePage page;
    const auto build = [&](sulvana::WorkControl *work) {
        page = sulvana::treePage(XMLDoc, kTreeLogFileName, *m_services.writeCalls, work);
    };
    // Without a document the page fails at once, with no long work to watch.
    if (XMLDoc.active())
        runLongWork(build);
    else
        build(nullptr);
    TreeView1Model->replaceData(std::move(page.data));
    if (page.refused)
        std::rethrow_exception(page.refused);
}

void TfXMLMain::bbtnLoadXMLClick()
{
    runCommand([&] {
        const QString chosen = askForFile(QStringLiteral("xml"),
            { QStringLiteral("Ava XML fail"), QStringLiteral("*.xml"), QStringLiteral(".xml"), false });
        if (chosen.isEmpty() || !loadXmlFile(chosen))
            return;
        if (const std::optional<NamedStylesheet> named = documentStylesheet(chosen))
            offerStylesheet(*named);
    });
}

bool TfXMLMain::loadXmlFile(const QString &chosen, std::optional<bool> packedAs)
{
    const bool packed = packedAs.value_or(cbPacked->isChecked());
    const WriteCalls &calls = *m_services.writeCalls;
    LoadedXml load;
    runLongWork(
        [&](sulvana::WorkControl *work) { load = loadXml(chosen, packed, calls, work, XmlMemoText::WithLoad); });
    // What the bar said was about the document that goes now.
    if (load.document)
        StylesheetBar->dismiss();
    if (!swapIn(XMLDoc, std::move(load)))
        return false;
    mXML->setUtf8Text(xmlMemoText(XMLDoc));
    m_xmlFileName = chosen;
    m_xmlPacked = packed;
    m_xmlRevision = mXML->document().revision();
    m_sourceWatch->markRead(chosen);
    watchSources();
    rememberRecent(Recent::Xml, chosen);
    updateCaption();
    return true;
}

void TfXMLMain::bbtnLoadXSLClick()
{
    runCommand([&] {
        const QString chosen = askForFile(QStringLiteral("xsl"),
            { QStringLiteral("Ava XSL fail"), QStringLiteral("*.xsl *.xslt"), QStringLiteral(".xsl"), false });
        if (!chosen.isEmpty())
            loadXslFile(chosen);
    });
}

bool TfXMLMain::loadXslFile(const QString &chosen, bool keepParams)
{
    const std::optional<StylesheetFile> xsl = loadXsl(chosen);
    if (!xsl)
        return false;
    mXSL->setText(xsl->text);
    m_xslFileName = xsl->path;
    if (!keepParams)
        m_params.clear(); // values belong to the stylesheet they were given for
    m_xslRevision = mXSL->document().revision();
    m_sourceWatch->markRead(xsl->path);
    watchSources();
    rememberRecent(Recent::Xsl, xsl->path);
    if (!m_offeredStylesheet.isEmpty() && sameFile(m_offeredStylesheet, m_xslFileName)) {
        StylesheetBar->dismiss();
        m_offeredStylesheet.clear();
    }
    return true;
}

void TfXMLMain::openFromArguments(const QStringList &files)
{
    openDocument(files, NamedStylesheetUse::Load);
}

std::optional<TfXMLMain::Page> TfXMLMain::openDocument(const QStringList &files, NamedStylesheetUse use)
{
    if (files.isEmpty())
        return std::nullopt;
    std::optional<Page> shown;
    bool showResult = false;
    runCommand([&] {
        const QString &first = files.first();
        requireFile(first);
        const std::optional<DocumentProlog> prolog = readDocumentProlog(first);
        if (files.size() == 1 && prolog && isStylesheetRoot(*prolog)) {
            if (loadXslFile(first))
                shown = PageStylesheet;
            return;
        }
        if (prolog && isPackedRoot(*prolog))
            cbPacked->setChecked(true);
        // A failure here reaches the box and ends the command before any stylesheet.
        if (!loadXmlFile(first))
            return;
        shown = PageSource;
        if (files.size() > 1) {
            requireFile(files[1]);
            loadXslFile(files[1]);
            return;
        }
        const std::optional<NamedStylesheet> named = documentStylesheet(first);
        if (!named)
            return;
        if (use == NamedStylesheetUse::Offer || named->file.isEmpty()) {
            offerStylesheet(*named);
            return;
        }
        requireFile(named->file);
        loadXslFile(named->file);
        showResult = true;
    });
    if (showResult) {
        // As the user would turn the pages, each page's work in its turn.
        pcLehed->setCurrentIndex(PageResult);
        pcLehed->setCurrentIndex(PageHtml);
    }
    return shown;
}

void TfXMLMain::bbtnVormindaClick()
{
    runCommand([&] { mXML->setUtf8Text(xmlMemoText(XMLDoc)); });
}

void TfXMLMain::bbtnSaveClick()
{
    runCommand([&] {
        const QString name = askForFile(QStringLiteral("result"),
            { QStringLiteral("Salvesta tulemus faili"), QStringLiteral("*.*"), QString(), true });
        if (!name.isEmpty())
            saveResultFile(name, mRes->text().toUtf8(), *m_services.writeCalls);
    });
}

void TfXMLMain::btnSaveHtmlTxtClick()
{
    runCommand([&] {
        showCurrentResult();
        const QString name = askForFile(QStringLiteral("text"),
            { QStringLiteral("Salvesta tulemus faili"), QStringLiteral("*.txt"), QStringLiteral(".txt"), true });
        if (!name.isEmpty())
            savePageText(
                name, [&] { return pageText(); }, *m_services.writeCalls);
    });
}

void TfXMLMain::miParamsClick()
{
    runCommand([&] {
        ParamsPromptRequest request;
        request.values = m_params;
        const QByteArray stylesheet = mXSL->utf8Text();
        const QString webCache = m_services.webStylesheetCache ? m_services.webStylesheetCache() : QString();
        try {
            runLongWork([&](sulvana::WorkControl *work) {
                request.list = listStylesheetParams(stylesheet, m_xslFileName, webCache, work);
            });
        } catch (const MemoParseError &e) {
            request.error = e.message(); // told in the dialog, where the user asked
        }
        if (std::optional<StylesheetParams> values = m_services.paramsPrompt(this, request))
            m_params = std::move(*values);
    });
}

std::optional<PageText> TfXMLMain::pageText()
{
    if (!wbHTML->hasDocument())
        return std::nullopt;
    // A large page may still be loading, and its text takes the renderer a while: both are
    // waited for as long work, which Esc stops.
    auto answer = std::make_shared<std::optional<BrowserDocument>>();
    waitForBrowser([&](const std::function<void()> &done) {
        wbHTML->readDocument([answer, done](std::optional<BrowserDocument> doc) {
            *answer = std::move(doc);
            done();
        });
    });
    if (!*answer)
        throw Error(browserReadFailureMessage());
    const BrowserDocument &doc = **answer;
    return PageText { doc.isHtml, doc.hasBody, doc.bodyText };
}

void TfXMLMain::waitForBrowser(const std::function<void(const std::function<void()> &done)> &begin)
{
    m_longWork->waitOnWindowThread(QStringLiteral("Ootan brauserit\u2026"), begin);
}

void TfXMLMain::actSavePdfExecute()
{
    runCommand([&] {
        showCurrentResult();
        if (!wbHTML->hasDocument())
            return;
        const QString name = askForFile(QStringLiteral("pdf"),
            { QStringLiteral("Salvesta PDF-ina"), QStringLiteral("*.pdf"), QStringLiteral(".pdf"), true });
        if (!name.isEmpty())
            savePagePdf(
                name, [&] { return pagePdf(); }, *m_services.writeCalls);
    });
}

QByteArray TfXMLMain::pagePdf()
{
    // The answer may come after Esc has ended the wait; it then lands here unread.
    auto answer = std::make_shared<QByteArray>();
    waitForBrowser([&](const std::function<void()> &done) {
        wbHTML->printToPdf([answer, done](QByteArray pdf) {
            *answer = std::move(pdf);
            done();
        });
    });
    return *answer;
}

void TfXMLMain::actPrintExecute()
{
    runCommand([&] {
        showCurrentResult();
        if (!wbHTML->hasDocument())
            return;
        // Shared with the browser, which prints on after an Esc has ended the wait.
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        if (!m_services.printPrompt(this, *printer))
            return;
        // The engine prints each page as a picture: at a PDF file's 1200 dpi one A4 page takes
        // half a gigabyte.
        if (printer->resolution() > kPrintDpi)
            printer->setResolution(kPrintDpi);
        auto ok = std::make_shared<bool>(false);
        waitForBrowser([&](const std::function<void()> &done) {
            wbHTML->print(printer, [ok, done](bool printed) {
                *ok = printed;
                done();
            });
        });
        if (!*ok)
            throw Error(QStringLiteral("Lehte ei \u00f5nnestunud printida"));
    });
}

void TfXMLMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (!takeDrag(event))
        event->ignore();
}

void TfXMLMain::dragMoveEvent(QDragMoveEvent *event)
{
    if (!takeDrag(event))
        event->ignore();
}

void TfXMLMain::dropEvent(QDropEvent *event)
{
    if (!takeDrag(event)) {
        event->ignore();
        return;
    }
    // Opened once the drop has been answered: its source waits for the answer, and the command
    // may show a box or run long work.
    QMetaObject::invokeMethod(
        this, [this, files = draggedFiles(event->mimeData())] { openDropped(files); }, Qt::QueuedConnection);
}

void TfXMLMain::openDropped(QStringList files)
{
    // Two files are a document and its stylesheet, in whichever order they came.
    if (files.size() == 2) {
        const auto isStylesheet = [](const QString &file) {
            const std::optional<DocumentProlog> prolog = readDocumentProlog(file);
            return prolog && isStylesheetRoot(*prolog);
        };
        if (isStylesheet(files[0]) && !isStylesheet(files[1]))
            files.swapItemsAt(0, 1);
    }
    // The page the file went to, where the user sees it (and the bar) even when it was dropped on
    // another.
    if (const std::optional<Page> page = openDocument(files, NamedStylesheetUse::Offer))
        pcLehed->setCurrentIndex(*page);
}

std::optional<NamedStylesheet> TfXMLMain::documentStylesheet(const QString &chosen) const
{
    // An unpacked document's own line comes first, then the packed file's.
    QStringList documents;
    if (XMLDoc.fileName() != chosen && !XMLDoc.fileName().isEmpty())
        documents << XMLDoc.fileName();
    documents << chosen;
    for (const QString &document : documents) {
        const std::optional<DocumentProlog> prolog = readDocumentProlog(document);
        if (!prolog)
            continue;
        if (std::optional<NamedStylesheet> named = namedStylesheet(prolog->instructions, document))
            return named;
    }
    return std::nullopt;
}

void TfXMLMain::offerStylesheet(const NamedStylesheet &named)
{
    m_offeredStylesheet.clear();
    StylesheetBar->message()->setToolTip(QString());
    if (!named.address.isEmpty()) {
        // Fetched only on the user's word; a failure offers it again.
        StylesheetBar->showNotice(QStringLiteral("Dokument nimetab laaditabeli v\u00f5rgus: %1.").arg(named.address),
            { { QStringLiteral("Lae ja n\u00e4ita"),
                  [this, named] {
                      bool loaded = false;
                      runCommand([&] {
                          loadWebStylesheet(named.address, WebCopy::UseCopy);
                          loaded = true;
                      });
                      if (!loaded) {
                          offerStylesheet(named);
                          return;
                      }
                      pcLehed->setCurrentIndex(PageResult);
                      pcLehed->setCurrentIndex(PageHtml);
                  } },
                { QStringLiteral("Ei"), [] {} } });
        return;
    }
    // mXSL holds it already.
    if (!m_xslFileName.isEmpty() && sameFile(m_xslFileName, named.file))
        return;
    m_offeredStylesheet = named.file;
    StylesheetBar->showNotice(QStringLiteral("Dokument nimetab laaditabeli %1.").arg(QFileInfo(named.file).fileName()),
        { { QStringLiteral("Lae"), [this, file = named.file] {
               runCommand([&] {
                   requireFile(file);
                   loadXslFile(file);
               });
           } } });
    StylesheetBar->message()->setToolTip(QDir::toNativeSeparators(named.file));
}

void TfXMLMain::actReloadExecute()
{
    runCommand([&] { reloadFiles(); });
}

bool TfXMLMain::xmlEdited() const
{
    return mXML->document().revision() != m_xmlRevision;
}

bool TfXMLMain::xslEdited() const
{
    return mXSL->document().revision() != m_xslRevision;
}

void TfXMLMain::reloadFiles(const QStringList &files)
{
    WaitCursor wait;
    const auto wanted = [&files](const QString &file) {
        return !file.isEmpty() && (files.isEmpty() || files.contains(QFileInfo(file).absoluteFilePath()));
    };
    QStringList kept;
    const bool readXml = wanted(m_xmlFileName) && !xmlEdited();
    const bool readXsl = wanted(m_xslFileName) && !xslEdited();
    if (wanted(m_xmlFileName) && !readXml)
        kept << QStringLiteral("XML l\u00e4htefaili tekst on muudetud \u2013 kettalt ei loetud");
    if (wanted(m_xslFileName) && !readXsl)
        kept << QStringLiteral("XSL faili tekst on muudetud \u2013 kettalt ei loetud");
    // Said before the reads, whose failure ends the command at the box. A file not read for its
    // memo's sake is not told of again until it changes again.
    StatusBar1->showMessage(kept.join(QStringLiteral("; ")));
    if (wanted(m_xmlFileName) && !readXml)
        m_sourceWatch->markRead(m_xmlFileName);
    if (wanted(m_xslFileName) && !readXsl)
        m_sourceWatch->markRead(m_xslFileName);
    m_changedOnDisk.clear();
    // A failed read keeps the memo it would have replaced, as the load buttons do; a file gone
    // is told of, as for a name given on the command line.
    if (readXml) {
        requireFile(m_xmlFileName);
        loadXmlFile(QString(m_xmlFileName), m_xmlPacked);
    }
    if (readXsl && isWebAddress(m_xslFileName)) {
        // Fetched again: the copy is what F5 means to renew. Its parameters hold as for a file.
        const StylesheetParams params = m_params;
        loadWebStylesheet(QString(m_xslFileName), WebCopy::Fetch);
        m_params = params;
    } else if (readXsl) {
        requireFile(m_xslFileName);
        loadXslFile(QString(m_xslFileName), true);
    }
    const int index = pcLehed->currentIndex();
    if (index == PageHtml) {
        const QPointF scroll = wbHTML->scrollPosition();
        transformPage();
        runPageWork(index);
        wbHTML->scrollWhenLoaded(scroll);
    } else if (index == PageResult || index == PageTree) {
        runPageWork(index);
    }
}

void TfXMLMain::watchSources()
{
    QStringList files = QStringList { m_xmlFileName, m_xslFileName } + m_moduleFiles;
    // A stylesheet from the network (and its modules) changes there, not on this disk.
    files.removeIf([](const QString &file) { return isWebAddress(file); });
    m_sourceWatch->setFiles(files);
}

void TfXMLMain::sourcesChanged(const QStringList &files)
{
    for (const QString &file : files) {
        if (!m_changedOnDisk.contains(file))
            m_changedOnDisk << file;
    }
    const int index = pcLehed->currentIndex();
    const auto edited = [this](const QString &file) {
        const QString path = QFileInfo(file).absoluteFilePath();
        return (path == QFileInfo(m_xmlFileName).absoluteFilePath() && xmlEdited())
            || (path == QFileInfo(m_xslFileName).absoluteFilePath() && xslEdited());
    };
    const auto large = [](const QString &file) { return QFileInfo(file).size() >= kWatchRerunBytes; };
    const bool rerun = (index == PageResult || index == PageHtml) && mXML->document().size() < kWatchRerunBytes
        && std::none_of(m_changedOnDisk.cbegin(), m_changedOnDisk.cend(), edited)
        && std::none_of(m_changedOnDisk.cbegin(), m_changedOnDisk.cend(), large);
    if (!rerun) {
        StatusBar1->showMessage(QStringLiteral("Fail %1 muutus kettal \u2013 F5 v\u00e4rskendab")
                                    .arg(QFileInfo(m_changedOnDisk.constLast()).fileName()));
        return;
    }
    // Not on top of other work, nor inside a box or menu: the page is made once they are done.
    if (m_longWork->running() || QApplication::activeModalWidget() || QApplication::activePopupWidget()
        || QGuiApplication::mouseButtons() != Qt::NoButton) {
        QTimer::singleShot(kPageRetryMs, this, [this] {
            if (!m_changedOnDisk.isEmpty())
                sourcesChanged({});
        });
        return;
    }
    const QStringList changed = m_changedOnDisk;
    runCommand([&] { reloadFiles(changed); });
}

void TfXMLMain::showResultPage(const QString &fragment)
{
    const PreviewFile file = writePreviewFile(m_services.programFolder(), mRes->text(), *m_services.writeCalls);
    // Shown in the source's folder, so that what the result refers to beside it is found.
    showPageDocument({ file.bytes, pageBaseFolder(sourceFile(), file.path), QFileInfo(file.path).fileName(), false,
                         false, fragment },
        QString());
}

void TfXMLMain::showPlainPage(const QString &file, const QString &fragment)
{
    const QFileInfo info(file);
    showPageDocument(
        { QByteArray(), info.absolutePath(), info.fileName(), false, true, fragment }, info.absoluteFilePath());
}

void TfXMLMain::showPageDocument(const PageDocument &document, const QString &plainFile)
{
    // The same page again (each turn to the page renders it anew) keeps what its scripts did.
    if (plainFile != m_plainFile || document.bytes != m_pageBytes)
        m_scriptWentOut = false;
    m_plainFile = plainFile;
    m_pageBytes = document.bytes;
    m_pageFragment = document.fragment;
    // The network is allowed per document: the source a result was made from, or the file shown.
    wbHTML->show(document, plainFile.isEmpty() ? sourceFile() : plainFile);
}

void TfXMLMain::followLink(const QUrl &url, int cause)
{
    runCommand([&] {
        const QString scheme = url.scheme().toLower();
        if (scheme == u"http" || scheme == u"https" || scheme == u"mailto") {
            // A page rendered anew on every turn would send the browser there each time.
            if (LinkCause(cause) == LinkCause::Script) {
                if (m_scriptWentOut)
                    return;
                m_scriptWentOut = true;
            }
            m_services.openExternally(url);
            return;
        }
        // A script's own move to a local file is not followed: two pages could send each other
        // back and forth without end. Other schemes have nowhere to go.
        if (scheme != QLatin1String(kLocalFileScheme) || LinkCause(cause) == LinkCause::Script)
            return;
        followLocalFile(QDir::cleanPath(url.path(QUrl::FullyDecoded)), url.fragment(QUrl::FullyDecoded));
    });
}

void TfXMLMain::followLocalFile(const QString &path, const QString &fragment)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!info.exists()) {
        StatusBar1->showMessage(QStringLiteral("Faili \u201e%1\u201c ei ole").arg(name));
        return;
    }
    if (info.isDir()) {
        m_services.openExternally(QUrl::fromLocalFile(path));
        return;
    }
    // A generated page must not start programs, not even through the desktop's opener.
    if (info.isExecutable() || info.suffix().compare(u"desktop", Qt::CaseInsensitive) == 0) {
        StatusBar1->showMessage(QStringLiteral("Faili \u201e%1\u201c ei avata: see on programm").arg(name));
        return;
    }
    const QString suffix = info.suffix().toLower();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    const bool page = suffix == u"html" || suffix == u"htm" || suffix == u"xhtml";
    if (page || type.name().startsWith(u"image/")) {
        m_history.visit(currentVisit());
        showPlainPage(path, fragment);
        updateHistoryActions();
        return;
    }
    if (readDocumentProlog(path)) {
        openLinkedDocument(path, fragment);
        return;
    }
    if (type.inherits(QStringLiteral("text/plain"))) {
        m_history.visit(currentVisit());
        showPlainPage(path, fragment);
        updateHistoryActions();
        return;
    }
    m_services.openExternally(QUrl::fromLocalFile(path));
}

void TfXMLMain::openLinkedDocument(const QString &path, const QString &fragment)
{
    PageVisit now = currentVisit();
    // Taken aside, so that coming back finds it as it was; put back when nothing replaces it.
    now.document.emplace(std::move(XMLDoc));
    XMLDoc = XmlDocComponent();
    const std::optional<Page> opened = openDocument({ path }, NamedStylesheetUse::Offer);
    if (!opened || *opened == PageStylesheet) {
        XMLDoc = std::move(*now.document);
        now.document.reset();
        if (!opened)
            return;
    } else if (const std::optional<NamedStylesheet> named = documentStylesheet(path)) {
        // The line followed as the command line follows it; a web address stays on the bar.
        if (!named->file.isEmpty()) {
            m_history.visit(std::move(now));
            updateHistoryActions();
            requireFile(named->file);
            loadXslFile(named->file);
            transformPage();
            showResultPage(fragment);
            return;
        }
    }
    m_history.visit(std::move(now));
    updateHistoryActions();
    transformPage();
    showResultPage(fragment);
}

PageVisit TfXMLMain::currentVisit() const
{
    PageVisit visit;
    visit.xmlText = mXML->utf8Text();
    visit.xslText = mXSL->utf8Text();
    visit.result = mRes->utf8Text();
    visit.sourceFile = m_xmlFileName;
    visit.documentFile = XMLDoc.fileName();
    visit.stylesheetFile = m_xslFileName;
    visit.params = m_params;
    visit.packed = cbPacked->isChecked();
    visit.plainFile = m_plainFile;
    visit.fragment = m_pageFragment;
    visit.scroll = wbHTML->scrollPosition();
    visit.messages = MessageStrip1->shown();
    visit.xmlEdited = xmlEdited();
    visit.xslEdited = xslEdited();
    visit.sourcePacked = m_xmlPacked;
    return visit;
}

void TfXMLMain::goInHistory(int step)
{
    runCommand([&] {
        const PageVisit *next = m_history.peek(step);
        if (!next)
            return;
        PageVisit now = currentVisit();
        // The document goes with its visit, unless both show the same one.
        const bool sameDocument = !next->document && next->documentFile == XMLDoc.fileName();
        if (!sameDocument) {
            now.document.emplace(std::move(XMLDoc));
            XMLDoc = XmlDocComponent();
        }
        PageVisit there = *m_history.step(step, std::move(now));
        updateHistoryActions();
        mXML->setUtf8Text(there.xmlText);
        mXSL->setUtf8Text(there.xslText);
        mRes->setUtf8Text(there.result);
        MessageStrip1->restore(there.messages);
        m_xmlFileName = there.sourceFile;
        m_xslFileName = there.stylesheetFile;
        updateCaption();
        m_params = there.params;
        cbPacked->setChecked(there.packed);
        // The texts as they were left: edited or as their files gave them.
        m_xmlRevision = there.xmlEdited ? kEditedRevision : mXML->document().revision();
        m_xslRevision = there.xslEdited ? kEditedRevision : mXSL->document().revision();
        m_xmlPacked = there.sourcePacked;
        resultMade(); // the result of the visit, with its texts
        if (there.plainFile.isEmpty())
            showResultPage(there.fragment);
        else
            showPlainPage(there.plainFile, there.fragment);
        wbHTML->scrollWhenLoaded(there.scroll);
        if (!sameDocument) {
            if (there.document) {
                XMLDoc = std::move(*there.document);
            } else if (!there.documentFile.isEmpty()) {
                // Released while far away: read again, as "Lae XML fail" reads it; the texts
                // are back already whatever the file has become. A file gone is told of by its
                // name; the page is then made from mXML's text.
                requireFile(there.documentFile);
                XMLDoc = XmlDocComponent(there.documentFile);
                runLongWork([&](sulvana::WorkControl *work) { XMLDoc.setActive(true, work); });
            }
        }
    });
}

void TfXMLMain::updateHistoryActions()
{
    actBack->setEnabled(m_history.canGoBack());
    actForward->setEnabled(m_history.canGoForward());
}

bool TfXMLMain::reloadWebStylesheet()
{
    bool loaded = false;
    if (isWebAddress(m_xslFileName)) {
        const QString address = m_xslFileName;
        runCommand([&] {
            loadWebStylesheet(address, WebCopy::Fetch);
            loaded = true;
        });
    }
    return loaded;
}

void TfXMLMain::loadWebStylesheet(const QString &address, WebCopy copy)
{
    const QString cache = m_services.webStylesheetCache();
    if (cache.isEmpty())
        throw Error(QStringLiteral("Laaditabelit %1 ei laadita: kasutajal pole vahem\u00e4lu kausta.").arg(address));
    std::optional<QString> text = copy == WebCopy::UseCopy ? cachedWebStylesheet(cache, address) : std::nullopt;
    if (!text) {
        DownloadLimits limits;
        limits.timeoutMs = m_services.networkTimeoutMs;
        StylesheetDownload download(limits, &webStylesheetModules);
        download.trustAlso(QSslCertificate::fromData(m_services.extraAuthorities));
        m_longWork->waitOnWindowThread(
            [&] {
                return QStringLiteral("Laadin laaditabelit %1\u2026").arg(QUrl(download.current()).toDisplayString());
            },
            [&](const std::function<void()> &done) { download.start(address, done); });
        if (download.failure().kind != DownloadFailure::Kind::None)
            throw Error(windowMessage(download.failure(), limits));
        saveWebStylesheet(cache, download.modules(), *m_services.writeCalls);
        text = cachedWebStylesheet(cache, address);
        if (!text)
            throw Error(QStringLiteral("Laaditabelit %1 ei saanud vahem\u00e4llu panna.").arg(address));
    }
    mXSL->setText(*text);
    m_xslFileName = address;
    m_params.clear(); // values belong to the stylesheet they were given for
    // Its text as it came: a reload fetches it again unless it has been edited since.
    m_xslRevision = mXSL->document().revision();
    watchSources();
}

// ---- what the window keeps between runs ----

namespace {

const QString kCaption = QStringLiteral("Sulvana :: IT Virelant 2005");
constexpr QSize kFirstSize(495, 323);

QString recentKey(TfXMLMain::Recent kind)
{
    return kind == TfXMLMain::Recent::Xml ? QStringLiteral("recent/xml") : QStringLiteral("recent/xsl");
}

// Whether a place saved by saveGeometry() shows enough of the window on one of the screens there
// are now to take hold of it; a screen unplugged since would leave it out of reach.
bool placeOnScreen(const QByteArray &geometry)
{
    QDataStream stream(geometry);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    stream >> magic >> major >> minor >> frame;
    if (stream.status() != QDataStream::Ok || magic != 0x1D9D0CB || !frame.isValid())
        return false;
    const QList<QScreen *> screens = QGuiApplication::screens();
    return std::any_of(screens.cbegin(), screens.cend(), [&](const QScreen *screen) {
        const QRect seen = screen->availableGeometry().intersected(frame);
        return seen.width() >= 40 && seen.height() >= 20;
    });
}

} // namespace

void TfXMLMain::buildSettingsControls()
{
    m_settingsFile = m_services.settingsFile ? m_services.settingsFile() : QString();

    actLoadXML = new QAction(QStringLiteral("Lae XML fail"), this);
    actLoadXML->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    actLoadXSL = new QAction(QStringLiteral("Lae XLS fail"), this);
    actLoadXSL->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    for (QAction *action : { actLoadXML, actLoadXSL }) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    // Queued: from a menu entry a screen reader presses, the dialog opens once the call returns.
    connect(actLoadXML, &QAction::triggered, this, &TfXMLMain::bbtnLoadXMLClick, Qt::QueuedConnection);
    connect(actLoadXSL, &QAction::triggered, this, &TfXMLMain::bbtnLoadXSLClick, Qt::QueuedConnection);

    // After the last control of the button's bar, which keeps its designed layout.
    const auto recentButton = [this](QPushButton *load, QWidget *last, Recent kind) {
        auto *button = new QToolButton(load->parentWidget());
        button->setArrowType(Qt::DownArrow);
        button->setGeometry(last->geometry().right() + 3, load->y(), 17, load->height());
        button->setAccessibleName(QStringLiteral("Viimati avatud"));
        button->setToolTip(QStringLiteral("Viimati avatud"));
        // Popped up, not run: a screen reader's press returns at once, the menu stays open.
        connect(button, &QToolButton::clicked, this,
            [this, button, kind] { popUpRecentMenu(kind, button->mapToGlobal(QPoint(0, button->height()))); });
        load->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(load, &QWidget::customContextMenuRequested, this,
            [this, load, kind](const QPoint &pos) { popUpRecentMenu(kind, load->mapToGlobal(pos)); });
        setTabOrder(load, button);
        return button;
    };
    bbtnRecentXML = recentButton(bbtnLoadXML, cbPacked, Recent::Xml);
    bbtnRecentXSL = recentButton(bbtnLoadXSL, bbtnLoadXSL, Recent::Xsl);
    RecentXMLMenu = new QMenu(QStringLiteral("Viimati avatud"), this);
    RecentXSLMenu = new QMenu(QStringLiteral("Viimati avatud"), this);
    connect(RecentXMLMenu, &QMenu::aboutToShow, this, [this] { fillRecentMenu(Recent::Xml); });
    connect(RecentXSLMenu, &QMenu::aboutToShow, this, [this] { fillRecentMenu(Recent::Xsl); });

    restoreWindowSettings();
    updateCaption();
}

std::unique_ptr<QSettings> TfXMLMain::openSettings() const
{
    if (m_settingsFile.isEmpty())
        return nullptr;
    return std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
}

void TfXMLMain::restoreWindowSettings()
{
    const std::unique_ptr<QSettings> settings = openSettings();
    if (!settings)
        return;
    const QByteArray geometry = settings->value(QStringLiteral("window/geometry")).toByteArray();
    if (placeOnScreen(geometry) && restoreGeometry(geometry))
        return;
    move(0, 0);
    resize(kFirstSize);
}

void TfXMLMain::saveWindowSettings()
{
    if (const std::unique_ptr<QSettings> settings = openSettings())
        settings->setValue(QStringLiteral("window/geometry"), saveGeometry());
}

QString TfXMLMain::askForFile(const QString &key, FilePromptRequest request)
{
    const QString folderKey = QStringLiteral("folders/") + key;
    const std::unique_ptr<QSettings> settings = openSettings();
    if (settings) {
        const QString folder = settings->value(folderKey).toString();
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            request.folder = folder;
    }
    const QString chosen = m_services.filePrompt(this, request);
    if (settings && !chosen.isEmpty())
        settings->setValue(folderKey, QFileInfo(chosen).absolutePath());
    return chosen;
}

QStringList TfXMLMain::recentFiles(Recent kind)
{
    const std::unique_ptr<QSettings> settings = openSettings();
    if (!settings)
        return {};
    const QStringList saved = settings->value(recentKey(kind)).toStringList();
    QStringList files;
    for (const QString &file : saved) {
        if (files.size() < kRecentFiles && !file.isEmpty() && !files.contains(file) && QFileInfo(file).isFile())
            files << file;
    }
    if (files != saved)
        settings->setValue(recentKey(kind), files);
    return files;
}

void TfXMLMain::rememberRecent(Recent kind, const QString &file)
{
    const std::unique_ptr<QSettings> settings = openSettings();
    if (!settings || file.isEmpty() || isWebAddress(file))
        return;
    const QString path = QFileInfo(file).absoluteFilePath();
    QStringList files = settings->value(recentKey(kind)).toStringList();
    files.removeAll(path);
    files.prepend(path);
    if (files.size() > kRecentFiles)
        files.resize(kRecentFiles);
    settings->setValue(recentKey(kind), files);
}

void TfXMLMain::fillRecentMenu(Recent kind)
{
    QMenu *menu = kind == Recent::Xml ? RecentXMLMenu : RecentXSLMenu;
    menu->clear();
    menu->addAction(kind == Recent::Xml ? actLoadXML : actLoadXSL);
    menu->addSeparator();
    const QStringList files = recentFiles(kind);
    if (files.isEmpty())
        menu->addAction(QStringLiteral("Loend on t\u00fchi"))->setEnabled(false);
    for (const QString &file : files) {
        QAction *entry = menu->addAction(QDir::toNativeSeparators(file).replace(u'&', QStringLiteral("&&")));
        // Queued as the window's other menu entries: the menu has closed when the file loads.
        connect(
            entry, &QAction::triggered, this, [this, kind, file] { openRecent(kind, file); }, Qt::QueuedConnection);
    }
}

void TfXMLMain::popUpRecentMenu(Recent kind, const QPoint &where)
{
    if (m_longWork->running())
        return;
    (kind == Recent::Xml ? RecentXMLMenu : RecentXSLMenu)->popup(where);
}

void TfXMLMain::openRecent(Recent kind, const QString &file)
{
    // As the load button with this file chosen; one gone since the menu was shown is told of.
    runCommand([&] {
        requireFile(file);
        if (kind == Recent::Xsl) {
            loadXslFile(file);
            return;
        }
        if (!loadXmlFile(file))
            return;
        if (const std::optional<NamedStylesheet> named = documentStylesheet(file))
            offerStylesheet(*named);
    });
}

void TfXMLMain::updateCaption()
{
    // The document's name first, where a task bar that cuts the caption short still shows it.
    setWindowTitle(m_xmlFileName.isEmpty()
            ? kCaption
            : QStringLiteral("%1 \u2014 %2").arg(QFileInfo(m_xmlFileName).fileName(), kCaption));
}

void TfXMLMain::buildSaving()
{
    actSave = new QAction(QStringLiteral("Salvesta"), this);
    actSave->setShortcut(QKeySequence::Save);
    actSaveAs = new QAction(QStringLiteral("Salvesta nimega\u2026"), this);
    // Not QKeySequence::SaveAs, which some desktops' key schemes leave without a key.
    actSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    for (QAction *action : { actSave, actSaveAs }) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    // Queued as the other commands: a screen reader's press returns before a prompt opens.
    connect(actSave, &QAction::triggered, this, &TfXMLMain::actSaveExecute, Qt::QueuedConnection);
    connect(actSaveAs, &QAction::triggered, this, &TfXMLMain::actSaveAsExecute, Qt::QueuedConnection);
    // In each memo's own menu too, where a screen reader finds them; no shortcut of their own,
    // which would make Ctrl+S ambiguous in the memo.
    miSaveXml = new QAction(QStringLiteral("Salvesta"), mXML);
    miSaveXmlAs = new QAction(QStringLiteral("Salvesta nimega\u2026"), mXML);
    miSaveXsl = new QAction(QStringLiteral("Salvesta"), mXSL);
    miSaveXslAs = new QAction(QStringLiteral("Salvesta nimega\u2026"), mXSL);
    // Before the memo's other entries ("Parameetrid…" stays the last).
    const QHash<Memo *, QAction *> before { { mXML, mXML->actions().value(0) }, { mXSL, mXSL->actions().value(0) } };
    for (QAction *action : { miSaveXml, miSaveXmlAs, miSaveXsl, miSaveXslAs }) {
        auto *memo = static_cast<Memo *>(action->parent());
        const bool askName = action == miSaveXmlAs || action == miSaveXslAs;
        memo->insertAction(before.value(memo), action);
        connect(
            action, &QAction::triggered, this, [this, memo, askName] { runCommand([&] { saveMemo(memo, askName); }); },
            Qt::QueuedConnection);
    }
    for (Memo *memo : { mXML, mXSL })
        connect(memo, &Memo::textChanged, this, &TfXMLMain::updateEditMarks);
    resultMade(); // the empty result of the empty memos
}

bool TfXMLMain::memoUnsaved(const Memo *memo) const
{
    const bool xml = memo == mXML;
    if (!(xml ? xmlEdited() : xslEdited()))
        return false;
    // Typed into without a file and emptied again: nothing to keep.
    return memo->document().size() > 0 || !(xml ? m_xmlFileName : m_xslFileName).isEmpty();
}

void TfXMLMain::updateEditMarks()
{
    const auto mark = [this](int page, const Memo *memo, const QString &caption) {
        const bool unsaved = memoUnsaved(memo);
        const QString text = unsaved ? caption + QStringLiteral(" \u2022") : caption;
        if (pcLehed->tabText(page) == text)
            return;
        pcLehed->setTabText(page, text);
        // A screen reader keeps the page's name and hears the mark as the tab's description.
        pcLehed->tabBar()->setAccessibleTabName(page, caption);
        pcLehed->setTabToolTip(page, unsaved ? QStringLiteral("Muudatused on salvestamata") : QString());
    };
    mark(PageSource, mXML, kSourcePageName);
    mark(PageStylesheet, mXSL, kStylesheetPageName);
}

void TfXMLMain::actSaveExecute()
{
    runCommand([&] {
        if (Memo *memo = memoToSave())
            saveMemo(memo, false);
        else
            StatusBar1->showMessage(
                QStringLiteral("Salvestada saab lehel \u201eXML l\u00e4htefail\u201c v\u00f5i \u201eXSL fail\u201c"));
    });
}

void TfXMLMain::actSaveAsExecute()
{
    runCommand([&] {
        if (Memo *memo = memoToSave())
            saveMemo(memo, true);
        else
            StatusBar1->showMessage(
                QStringLiteral("Salvestada saab lehel \u201eXML l\u00e4htefail\u201c v\u00f5i \u201eXSL fail\u201c"));
    });
}

Memo *TfXMLMain::memoToSave() const
{
    const QWidget *focus = QApplication::focusWidget();
    for (Memo *memo : { mXML, mXSL }) {
        if (focus && (focus == memo || memo->isAncestorOf(focus)))
            return memo;
    }
    switch (pcLehed->currentIndex()) {
    case PageSource:
        return mXML;
    case PageStylesheet:
        return mXSL;
    default:
        return nullptr;
    }
}

QString TfXMLMain::suggestedSaveName(const Memo *memo) const
{
    if (memo == mXSL)
        return isWebAddress(m_xslFileName) ? QUrl(m_xslFileName).fileName() : m_xslFileName;
    if (!m_xmlPacked || m_xmlFileName.isEmpty())
        return m_xmlFileName;
    // The unpacked document beside the packed file, never the packed file's own name.
    const QFileInfo packed(m_xmlFileName);
    const QString stem = packed.absolutePath() + u'/' + packed.completeBaseName();
    const QString name = stem + QStringLiteral(".xml");
    return sameFile(name, m_xmlFileName) ? stem + QStringLiteral("-lahti.xml") : name;
}

bool TfXMLMain::saveMemo(Memo *memo, bool askName)
{
    const bool xml = memo == mXML;
    const QString &from = xml ? m_xmlFileName : m_xslFileName;
    const bool fromFile = !from.isEmpty() && !isWebAddress(from) && !(xml && m_xmlPacked);
    QString name = fromFile && !askName ? from : QString();
    if (name.isEmpty()) {
        FilePromptRequest request { xml ? QStringLiteral("Salvesta XML fail") : QStringLiteral("Salvesta XSL fail"),
            xml ? QStringLiteral("*.xml") : QStringLiteral("*.xsl *.xslt"),
            xml ? QStringLiteral(".xml") : QStringLiteral(".xsl"), true };
        request.suggestedFile = suggestedSaveName(memo);
        name = askForFile(xml ? QStringLiteral("save-xml") : QStringLiteral("save-xsl"), request);
        if (name.isEmpty())
            return false;
    }
    // What the packed file holds is the user's; the memo is its unpacked text.
    if (xml && m_xmlPacked && sameFile(name, m_xmlFileName))
        throw Error(QStringLiteral("Pakitud faili \u201e%1\u201c ei kirjutata \u00fcle: vali lahtipakitud XML-ile "
                                   "teine nimi")
                        .arg(fullPath(name)));
    // In the encoding the text's declaration names, as it was read: UTF-8 bytes under another
    // encoding's name would read back as other letters.
    const std::optional<QByteArray> bytes = memoFileBytes(memo->utf8Text());
    if (!bytes)
        throw Error(QStringLiteral("Faili \u201e%1\u201c ei salvestatud: teksti XML-deklaratsiooni kodeeringus ei saa "
                                   "k\u00f5iki selle m\u00e4rke kirjutada. Muuda deklaratsiooni kodeering "
                                   "(n\u00e4iteks UTF-8) v\u00f5i need m\u00e4rgid.")
                        .arg(fullPath(name)));
    saveUserFile(name, *bytes, *m_services.writeCalls);
    // The memo now stands for that file: Ctrl+S, F5 and the watch use it.
    if (xml) {
        m_xmlFileName = name;
        m_xmlPacked = false;
        m_xmlRevision = mXML->document().revision();
    } else {
        m_xslFileName = fullPath(name);
        m_xslRevision = mXSL->document().revision();
    }
    watchSources();
    // Our own write is no change from another editor; what it told of before is written over.
    m_sourceWatch->markRead(name);
    m_changedOnDisk.removeAll(QFileInfo(name).absoluteFilePath());
    updateEditMarks();
    StatusBar1->showMessage(QStringLiteral("Salvestatud %1").arg(QDir::toNativeSeparators(fullPath(name))));
    return true;
}

bool TfXMLMain::confirmClose()
{
    QList<Memo *> unsaved;
    QStringList names;
    for (Memo *memo : { mXML, mXSL }) {
        if (memoUnsaved(memo)) {
            unsaved << memo;
            names << memo->accessibleName();
        }
    }
    if (unsaved.isEmpty())
        return true;
    switch (m_services.saveQuestion(this, names)) {
    case SaveAnswer::Discard:
        return true;
    case SaveAnswer::Cancel:
        return false;
    case SaveAnswer::Save:
        break;
    }
    bool saved = false;
    runCommand([&] {
        saved = std::all_of(unsaved.cbegin(), unsaved.cend(), [this](Memo *memo) { return saveMemo(memo, false); });
    });
    return saved;
}

void TfXMLMain::closeEvent(QCloseEvent *event)
{
    if (!confirmClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

TfXMLMain::ResultInputs TfXMLMain::resultInputs() const
{
    return { mXML->document().revision(), mXSL->document().revision(), m_params, m_xslFileName };
}

void TfXMLMain::resultMade()
{
    m_resultInputs = resultInputs();
    m_resultRevision = mRes->document().revision();
}

bool TfXMLMain::resultStale() const
{
    // A result edited by hand is the user's: it is shown as it stands.
    return mRes->document().revision() == m_resultRevision && !(resultInputs() == m_resultInputs);
}

void TfXMLMain::makeResultCurrent()
{
    if (resultStale())
        transformPage();
}

void TfXMLMain::showCurrentResult()
{
    // A file a link led to is printed as it is.
    if (!m_plainFile.isEmpty())
        return;
    makeResultCurrent();
    if (wbHTML->hasDocument() && mRes->utf8Text() != m_pageBytes)
        showResultPage();
}
