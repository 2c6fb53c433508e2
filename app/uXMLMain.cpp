#include "app/uXMLMain.h"

#include "app/BrowserView.h"
#include "app/ErrorReport.h"
#include "app/FilePrompt.h"
#include "app/Icons.h"
#include "app/LongWork.h"
#include "app/Memo.h"
#include "app/PreviewPage.h"
#include "app/TreeModel.h"
#include "app/TreePage.h"
#include "commands/Commands.h"
#include "io/Errors.h"
#include "io/FileServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <cstring>

using namespace sulvana;

TfXMLMain *fXMLMain = nullptr;

namespace {

// The wait cursor for the length of a page's work; back to normal on every path.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor()
    {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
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

} // namespace

TfXMLMain::TfXMLMain(QWidget *parent)
    : QMainWindow(parent)
{
    buildControls();
    fXMLMain = this;
}

TfXMLMain::~TfXMLMain()
{
    if (fXMLMain == this)
        fXMLMain = nullptr;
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
    TabSheet2->layout()->addWidget(Panel2);
    TabSheet2->layout()->addWidget(mXSL);

    // Page 2: result.
    Panel3 = buttonBar(TabSheet3);
    bbtnSave = pictureButton(Panel3, QStringLiteral("Salvesta tulemus faili"), savePicture(), 145);
    mRes = new Memo(TabSheet3);
    mRes->setAccessibleName(QStringLiteral("Tulemus"));
    mRes->setHighlighting(Memo::Highlighting::XmlWhenMarkup);
    TabSheet3->layout()->addWidget(Panel3);
    TabSheet3->layout()->addWidget(mRes);

    // Page 3: the result as a web page.
    Panel4 = buttonBar(TabSheet4);
    btnSaveHtmlTxt = pictureButton(Panel4, QStringLiteral("Salvesta tekstina"), savePicture(), 145);
    wbHTML = new BrowserView(TabSheet4);
    wbHTML->setAccessibleName(QStringLiteral("Vaata tulemust HTMLina"));
    TabSheet4->layout()->addWidget(Panel4);
    TabSheet4->layout()->addWidget(wbHTML);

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
    setTabOrder(wbHTML, btnSaveHtmlTxt);

    move(0, 0);
    resize(495, 323);

    connect(bbtnLoadXML, &QPushButton::clicked, this, &TfXMLMain::bbtnLoadXMLClick);
    connect(bbtnLoadXSL, &QPushButton::clicked, this, &TfXMLMain::bbtnLoadXSLClick);
    connect(bbtnSave, &QPushButton::clicked, this, &TfXMLMain::bbtnSaveClick);
    connect(btnSaveHtmlTxt, &QPushButton::clicked, this, &TfXMLMain::btnSaveHtmlTxtClick);
    connect(pcLehed, &QTabWidget::currentChanged, this, &TfXMLMain::pcLehedChange);

    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages from anywhere inside the page control.
    qApp->installEventFilter(this);
}

bool TfXMLMain::eventFilter(QObject *watched, QEvent *event)
{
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
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfXMLMain::runCommand(const std::function<void()> &work)
{
    // Long work takes no input, but a screen reader can still press a button or turn a page
    // through its actions; no command starts on top of the work.
    if (!longWorkRunning())
        guarded(this, work);
}

void TfXMLMain::pcLehedChange(int index)
{
    runCommand([&] {
        WaitCursor wait;
        runPageWork(index);
    });
}

void TfXMLMain::runPageWork(int index)
{
    switch (index) {
    case 2:
        transformPage();
        break;
    case 3:
        runPreviewPage(mRes->text(), *wbHTML, *m_writeCalls);
        break;
    case 4:
        runTreePage(this, StatusBar1, XMLDoc, *TreeView1Model);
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
    try {
        // The memo's own buffer, shared: while it is the text XMLDoc gave, the loaded document
        // stands in for its parse.
        runLongWork(this, StatusBar1,
            [&] { outcome = sulvana::transformPage(source, stylesheet, m_xslFileName, {}, &XMLDoc); });
    } catch (const MemoParseError &e) {
        Memo *memo = e.memo() == MemoParseError::Memo::Source ? mXML : mXSL;
        memo->goToLine(memoLine(memo->document(), e.line()));
        throw;
    }
    mRes->setUtf8Text(outcome.text);
}

void TfXMLMain::bbtnLoadXMLClick()
{
    runCommand([&] {
        const QString chosen = promptForFile(
            this, { QStringLiteral("Ava XML fail"), QStringLiteral("*.xml"), QStringLiteral(".xml"), false });
        if (chosen.isEmpty())
            return;
        // The document is loaded aside and takes XMLDoc's place only when the work was not
        // stopped, so that Esc leaves XMLDoc as it was; a failed load leaves XMLDoc as the
        // command left it.
        const bool packed = cbPacked->isChecked();
        XmlDocComponent loaded;
        LoadOutcome outcome;
        std::exception_ptr failure;
        runLongWork(this, StatusBar1, [&] {
            try {
                outcome = loadXmlCommand(loaded, chosen, packed, *m_writeCalls);
                if (outcome.loaded)
                    xmlMemoText(loaded);
            } catch (const Cancelled &) {
                throw;
            } catch (...) {
                failure = std::current_exception();
            }
        });
        if (packed || outcome.loaded || failure) // else the command never touched the document
            XMLDoc = std::move(loaded);
        if (failure)
            std::rethrow_exception(failure);
        if (outcome.loaded)
            mXML->setUtf8Text(xmlMemoText(XMLDoc));
    });
}

void TfXMLMain::bbtnLoadXSLClick()
{
    runCommand([&] {
        const QString chosen = promptForFile(
            this, { QStringLiteral("Ava XSL fail"), QStringLiteral("*.xsl"), QStringLiteral(".xsl"), false });
        if (chosen.isEmpty() || !fileExists(chosen))
            return;
        mXSL->setText(stylesheetFileText(chosen));
        m_xslFileName = fullPath(chosen);
    });
}

void TfXMLMain::bbtnVormindaClick()
{
    runCommand([&] { mXML->setUtf8Text(xmlMemoText(XMLDoc)); });
}

void TfXMLMain::bbtnSaveClick()
{
    runCommand([&] { saveResultCommand(this, mRes->text(), *m_writeCalls); });
}

void TfXMLMain::btnSaveHtmlTxtClick()
{
    runCommand([&] { savePageTextCommand(this, *wbHTML, *m_writeCalls); });
}
