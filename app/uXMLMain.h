#pragma once

#include "app/ParamsPrompt.h"
#include "app/PrintPrompt.h"
#include "commands/Commands.h"
#include "commands/XmlDocComponent.h"
#include "io/DataBound.h"
#include "io/WriteCalls.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QFrame;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTreeView;
class BrowserView;
class Memo;
class MessageStrip;
class TreeModel;
namespace sulvana {
class WorkControl;
struct PageText;
}

// The one main window. Its controls are public so that the handlers of other files and the
// tests reach them by the names the rest of the program uses.
class TfXMLMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfXMLMain(QWidget *parent = nullptr);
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
    // Page "Vaata tulemust HTMLina": its context menu's own entries; Ctrl+P prints while the page
    // is shown.
    QAction *actPrint = nullptr;
    QAction *actSavePdf = nullptr;
    QAction *miParams = nullptr; // "Parameetrid…" in mXSL's context menu

    // The stylesheet's address for relative references: the XSL file last loaded, else empty
    // (the current folder).
    const QString &stylesheetBase() const { return m_xslFileName; }
    // The writes and closes of the files the handlers write; tests pass a failing double.
    void setWriteCalls(const sulvana::WriteCalls &calls) { m_writeCalls = &calls; }

    // Where "temp.res" goes when this user may write there: the program's folder unless set
    // (tests set another; empty restores the program's own).
    QString programFolder() const;
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    // Called on the window's thread with the control of each long work as it starts (tests stop
    // or watch the work through it).
    void setLongWorkStartedHook(std::function<void(sulvana::WorkControl &)> hook)
    {
        m_longWorkStarted = std::move(hook);
    }
    // The data-size bound long work runs under (see DataBound): the machine's unless set (tests
    // set a small one; an empty rule leaves the limit as it is).
    void setDataBoundRule(sulvana::DataBoundRule rule) { m_dataBound = std::move(rule); }
    // The "Parameetrid" dialog and the print dialog: Qt's own unless set (tests answer them).
    void setParamsPrompt(sulvana::ParamsPromptFn prompt) { m_paramsPrompt = std::move(prompt); }
    void setPrintPrompt(sulvana::PrintPromptFn prompt) { m_printPrompt = std::move(prompt); }

    // The command line's files: an XML file (a stylesheet alone goes to mXSL) and its
    // stylesheet, else the one the file names, shown on page "Vaata tulemust HTMLina".
    void openFromArguments(const QStringList &files);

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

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
    void loadXmlFile(const QString &chosen);
    void loadXslFile(const QString &chosen);

    QString m_xslFileName;
    // The stylesheet parameter values given in "Parameetrid" for page "Tulemus", until another
    // stylesheet is loaded.
    sulvana::StylesheetParams m_params;
    QString m_programFolder;
    std::function<void(sulvana::WorkControl &)> m_longWorkStarted;
    sulvana::DataBoundRule m_dataBound = sulvana::DataBound::forSystem;
    const sulvana::WriteCalls *m_writeCalls = &sulvana::systemWriteCalls();
    sulvana::ParamsPromptFn m_paramsPrompt = sulvana::promptForParams;
    sulvana::PrintPromptFn m_printPrompt = sulvana::promptForPrinter;
};

extern TfXMLMain *fXMLMain;
