#pragma once

#include "app/PageEngine.h"

#include <QObject>
#include <QPoint>

#include <memory>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class LocalFileScheme;

// The page engine over QtWebEngine, built into the browser module only. Local file addresses
// are served through a scheme of our own so that a file shows as an HTML page in UTF-8 whatever
// its name ends in; nothing is stored on disk (off-the-record profile).
class WebEngineBrowser : public QObject, public PageEngine
{
    Q_OBJECT
public:
    WebEngineBrowser(QWidget *parent, Events events);
    ~WebEngineBrowser() override;

    QWidget *widget() const override;
    void show(const PageDocument &document) override;
    void readDocument(DocumentAnswer answer) override;
    void printToPdf(PdfAnswer answer) override;
    void print(std::shared_ptr<QPrinter> printer, PrintAnswer answer) override;
    void setMenuActions(const QList<QAction *> &actions) override;
    QPointF scrollPosition() const override;
    void scrollTo(QPointF position) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showMenu(const QPoint &position);
    bool acceptNavigation(const QUrl &url, int type, bool isMainFrame);

    Events m_events;
    std::unique_ptr<LocalFileScheme> m_schemeHandler;
    std::unique_ptr<QWebEngineProfile> m_profile;
    QWebEngineView *m_view = nullptr;
    QWebEnginePage *m_page = nullptr;
    QList<QAction *> m_menuActions;
    // The print under way: the engine prints one page at a time and borrows the printer.
    std::shared_ptr<QPrinter> m_printer;
    PrintAnswer m_printAnswer;
    // The document shown, without its fragment: a link within it stays in the page.
    QUrl m_documentUrl;
};
