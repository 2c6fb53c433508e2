#pragma once

#include "app/ErrorReport.h"
#include "app/PageEngine.h"
#include "app/PageHistory.h"
#include "app/WindowServices.h"
#include "commands/XmlDocComponent.h"
#include "io/StylesheetParams.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QFrame;
class QMenu;
class QSettings;
class QToolButton;
class QPushButton;
class QStatusBar;
class SourceWatch;
class QTabWidget;
class QTreeView;
class BrowserView;
class LongWork;
class Memo;
class MessageStrip;
class NoticeBar;
class TreeExpander;
class TreeModel;
namespace sulvana {
class WorkControl;
class MemoParseError;
struct TransformOutcome;
struct NamedStylesheet;
struct PageText;
}

// The one main window. Its controls are public so that the handlers of other files and the
// tests reach them by the names the rest of the program uses. What it needs from outside (file
// writes, folders, the modal prompts, the browser module) comes in its services.
class TfXMLMain : public QMainWindow, public sulvana::ErrorBoxOwner
{
    Q_OBJECT
public:
    explicit TfXMLMain(sulvana::WindowServices services = {}, QWidget *parent = nullptr);
    ~TfXMLMain() override;

    // The pages of pcLehed, by index.
    enum Page : int { PageSource = 0, PageStylesheet = 1, PageResult = 2, PageHtml = 3, PageTree = 4 };

    QTabWidget *pcLehed = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *TabSheet3 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QFrame *Panel1 = nullptr;
    QCheckBox *cbPacked = nullptr;
    Memo *mXML = nullptr;
    QPushButton *bbtnLoadXML = nullptr;
    QFrame *Panel2 = nullptr;
    QPushButton *bbtnLoadXSL = nullptr;
    Memo *mXSL = nullptr;
    QFrame *Panel3 = nullptr;
    QPushButton *bbtnSave = nullptr;
    Memo *mRes = nullptr;
    MessageStrip *MessageStrip1 = nullptr; // the messages of the last run, below mRes
    sulvana::XmlDocComponent XMLDoc;
    QWidget *TabSheet4 = nullptr;
    BrowserView *wbHTML = nullptr;
    QWidget *TabSheet5 = nullptr;
    QTreeView *TreeView1 = nullptr;
    QFrame *Panel4 = nullptr;
    QPushButton *btnSaveHtmlTxt = nullptr;
    TreeModel *TreeView1Model = nullptr;
    TreeExpander *TreeView1Expander = nullptr; // "*" on TreeView1, as long work
    // Page "Vaata tulemust HTMLina": its context menu's own entries; Ctrl+P prints while the page
    // is shown.
    QAction *actPrint = nullptr;
    QAction *actSavePdf = nullptr;
    QAction *miParams = nullptr; // "Parameetrid…" in mXSL's context menu
    // Above page "XML lähtefail": the stylesheet a document loaded by the user names.
    NoticeBar *StylesheetBar = nullptr;
    // "Värskenda" (F5): the files read again, unless their memo has been edited, and the page
    // shown made again; also in the page's context menu.
    QAction *actReload = nullptr;
    // Page "Vaata tulemust HTMLina": back and forward over the pages its links led to (Alt+Left,
    // Alt+Right, the mouse's buttons, its context menu).
    QAction *actBack = nullptr;
    QAction *actForward = nullptr;

    // The stylesheet's address for relative references: the XSL file last loaded, else empty
    // (the current folder).
    const QString &stylesheetBase() const { return m_xslFileName; }
    // The XML file last loaded into mXML (for a packed file, the one the user chose), else empty.
    const QString &sourceFile() const { return m_xmlFileName; }
    // The box the application guard shows a failure of this window's events in.
    const sulvana::ErrorBoxFn &errorBox() const override { return m_services.errorBox; }

    // The command line's files: an XML file (a stylesheet alone goes to mXSL) and its
    // stylesheet, else the one the file names, shown on page "Vaata tulemust HTMLina".
    void openFromArguments(const QStringList &files);

    // What openDocument does with the stylesheet line of a document that comes alone.
    enum class NamedStylesheetUse {
        Load, // loaded and shown on page "Vaata tulemust HTMLina" (the command line)
        Offer, // offered on StylesheetBar (a drop, a link)
    };
    // Opens one or two files as the command line does: an XML file (packed ticked for a packed
    // root; a stylesheet alone goes to mXSL), then the second file as its stylesheet, else the
    // one its stylesheet line names, used as told. A stylesheet on the web is only told of, on
    // StylesheetBar. Failures go to the error box. Returns the page the first file went to
    // (PageSource or PageStylesheet), nothing when it went nowhere.
    std::optional<Page> openDocument(const QStringList &files, NamedStylesheetUse use);

    // Fetches the stylesheet in mXSL again when it came from the network, with its modules, and
    // puts it in mXSL; its copy is replaced. False when it is not from the network or the fetch
    // failed (the error box).
    bool reloadWebStylesheet();

public slots:
    void bbtnLoadXMLClick();
    void bbtnLoadXSLClick();
    void pcLehedChange(int index);
    void bbtnSaveClick();
    void bbtnVormindaClick();
    void btnSaveHtmlTxtClick();
    void actPrintExecute();
    void actSavePdfExecute();
    void miParamsClick();
    void actReloadExecute();
    // Where a link in the page leads (cause: a LinkCause): a document is opened and rendered,
    // a page or a picture shown, another file handed to the desktop, a web address to the
    // user's browser.
    void followLink(const QUrl &url, int cause);
    // A step back (-1) or forward (+1) over the pages links led to.
    void goInHistory(int step);
    void actBackExecute() { goInHistory(-1); }
    void actForwardExecute() { goInHistory(1); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Local files dropped anywhere on the window (the rendered page too) open as openDocument.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildControls();
    void runCommand(const std::function<void()> &work);
    void runLongWork(const std::function<void(sulvana::WorkControl *)> &work);
    void runPageWork(int index);
    void transformPage();
    void showStylesheetLine(qint64 line);
    void showTreePage();
    std::optional<sulvana::PageText> pageText();
    QByteArray pagePdf();
    // Waits, as long work, for the browser's answer that begin asks for.
    void waitForBrowser(const std::function<void(const std::function<void()> &done)> &begin);
    // packed: as given, else as cbPacked says. False when nothing took XMLDoc's place.
    bool loadXmlFile(const QString &chosen, std::optional<bool> packed = std::nullopt);
    // keepParams: the same stylesheet read again, whose values still hold.
    bool loadXslFile(const QString &chosen, bool keepParams = false);
    void openDropped(QStringList files);
    std::optional<sulvana::NamedStylesheet> documentStylesheet(const QString &chosen) const;
    void offerStylesheet(const sulvana::NamedStylesheet &named);
    // A stylesheet on the network into mXSL, named by its address: the copy kept from an earlier
    // fetch (UseCopy), else fetched with its modules as long work and kept.
    enum class WebCopy { UseCopy, Fetch };
    void loadWebStylesheet(const QString &address, WebCopy copy);

    const sulvana::WindowServices m_services;
    std::unique_ptr<LongWork> m_longWork;
    QString m_xmlFileName;
    QString m_xslFileName;
    // The stylesheet parameter values given in "Parameetrid" for page "Tulemus", until another
    // stylesheet is loaded.
    sulvana::StylesheetParams m_params;
    // The local stylesheet StylesheetBar offers, else empty.
    QString m_offeredStylesheet;

    // Reading the files again: those of files (empty: the XML and XSL files) whose memo has
    // not been edited since its load; then the page shown, if "Tulemus" or its preview, made
    // again where it was scrolled to. The status bar tells of a memo kept.
    void reloadFiles(const QStringList &files = {});
    void watchSources();
    void sourcesChanged(const QStringList &files);
    bool xmlEdited() const;
    bool xslEdited() const;
    SourceWatch *m_sourceWatch = nullptr;
    bool m_xmlPacked = false; // how m_xmlFileName was read
    quint64 m_xmlRevision = 0; // mXML's text revision as the file gave it
    quint64 m_xslRevision = 0;
    QStringList m_moduleFiles; // the modules of the last transformation's stylesheet
    QStringList m_changedOnDisk; // told of and not yet read again
    void showResultPage(const QString &fragment = {});
    void showPlainPage(const QString &file, const QString &fragment = {});
    void showPageDocument(const PageDocument &document, const QString &plainFile);
    void followLocalFile(const QString &path, const QString &fragment);
    void openLinkedDocument(const QString &path, const QString &fragment);
    PageVisit currentVisit() const;
    void updateHistoryActions();
    PageHistory m_history;
    // The page shown: a file shown as it is (else the result, its bytes) and its fragment.
    QString m_plainFile;
    QByteArray m_pageBytes;
    QString m_pageFragment;
    // A script of the page shown has sent the user's browser to the web: once is enough.
    bool m_scriptWentOut = false;

public:
    // "Viimati avatud" beside each load button (also the load button's context menu): the load
    // command (Ctrl+O, Ctrl+Shift+O), then the files that button's kind loaded last.
    QToolButton *bbtnRecentXML = nullptr;
    QToolButton *bbtnRecentXSL = nullptr;
    QMenu *RecentXMLMenu = nullptr;
    QMenu *RecentXSLMenu = nullptr;
    QAction *actLoadXML = nullptr;
    QAction *actLoadXSL = nullptr;
    enum class Recent { Xml, Xsl };
    static constexpr int kRecentFiles = 10;
    // Most recent first; files no longer there are dropped from the list here.
    QStringList recentFiles(Recent kind);

private:
    void buildSettingsControls();
    std::unique_ptr<QSettings> openSettings() const;
    void restoreWindowSettings();
    void saveWindowSettings();
    // The prompt opened in the folder its kind (key) last chose from, which it then keeps.
    QString askForFile(const QString &key, sulvana::FilePromptRequest request);
    void rememberRecent(Recent kind, const QString &file);
    void fillRecentMenu(Recent kind);
    void popUpRecentMenu(Recent kind, const QPoint &where);
    void openRecent(Recent kind, const QString &file);
    void updateCaption();
    QString m_settingsFile;

    // The failures of page "Tulemus": a memo's parse error in the box, then the caret on its line
    // (the page turned to it); every failure also the first entry of the messages strip.
    [[noreturn]] void throwMemoParseError(const sulvana::MemoParseError &e);
    void showFailureInStrip(const sulvana::TransformOutcome &outcome);
    void showSourceLine(qint64 line);
    // What runCommand does once the box of the command's failure has been closed.
    std::function<void()> m_afterErrorBox;
    // Ctrl+S: mXML or mXSL (the one with the focus, else the current page's) to the file it came
    // from, as the program saves over a user's file; a memo of no file, or of a packed one, asks
    // for a name. Ctrl+Shift+S and "Salvesta nimega…" in each memo's menu always ask.
    QAction *actSave = nullptr;
    QAction *actSaveAs = nullptr;
    QAction *miSaveXml = nullptr; // "Salvesta" and "Salvesta nimega…" in mXML's menu
    QAction *miSaveXmlAs = nullptr;
    QAction *miSaveXsl = nullptr; // and in mXSL's
    QAction *miSaveXslAs = nullptr;
    // Edits of mXML or mXSL not saved: their page's tab is marked, and closing asks.
    bool memoUnsaved(const Memo *memo) const;

public slots:
    void actSaveExecute();
    void actSaveAsExecute();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildSaving();
    Memo *memoToSave() const;
    // False when nothing was saved (the prompt cancelled); a failed save throws.
    bool saveMemo(Memo *memo, bool askName);
    QString suggestedSaveName(const Memo *memo) const;
    void updateEditMarks();
    // "Salvesta muudatused?" when a memo holds edits; true when the window may close.
    bool confirmClose();

    // What page "Tulemus" made mRes from; mRes is stale when these have changed since and mRes
    // has not been edited by hand.
    struct ResultInputs {
        quint64 xmlRevision = 0;
        quint64 xslRevision = 0;
        sulvana::StylesheetParams params;
        QString stylesheetFile;
        bool operator==(const ResultInputs &) const = default;
    };
    ResultInputs resultInputs() const;
    void resultMade();
    bool resultStale() const;
    // Page "Tulemus"'s work first when mRes is stale.
    void makeResultCurrent();
    // Before the page is printed or saved: the result page shows mRes as it is now.
    void showCurrentResult();
    ResultInputs m_resultInputs;
    quint64 m_resultRevision = 0;
};
