#pragma once

#include "app/PageEngine.h"

#include <QObject>
#include <QPoint>

#include <memory>

class QWheelEvent;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class LocalFileScheme;
class NetworkGate;

// The page engine over QtWebEngine, built into the browser module only. The page is served
// through a scheme of our own so that it shows as an HTML page in UTF-8 whatever its name ends
// in, and loads files from its folder only; the network waits for the user's consent. Nothing is stored on disk
// (off-the-record profile).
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
    void find(const QString &text, bool backward, FindAnswer answer) override;
    void stopFinding() override;
    void setZoom(qreal factor) override;
    void setZoomWheel(std::function<void(int steps)> stepped) override;
    QString selectedText() const override;
    QPointF scrollPosition() const override;
    void scrollTo(QPointF position) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showMenu(const QPoint &position);
    // Ctrl+wheel zooms: true when the event was taken for that.
    bool zoomByWheel(QWheelEvent *event);
    bool acceptNavigation(const QUrl &url, int type, bool isMainFrame);

    Events m_events;
    std::unique_ptr<LocalFileScheme> m_schemeHandler;
    std::unique_ptr<NetworkGate> m_networkGate;
    std::unique_ptr<QWebEngineProfile> m_profile;
    QWebEngineView *m_view = nullptr;
    QWebEnginePage *m_page = nullptr;
    QList<QAction *> m_menuActions;
    // The print under way: the engine prints one page at a time and borrows the printer.
    std::shared_ptr<QPrinter> m_printer;
    PrintAnswer m_printAnswer;
    // Numbers the searches: an answer to any but the latest is dropped.
    quint64 m_findSerial = 0;
    qreal m_zoom = 1.0;
    std::function<void(int steps)> m_zoomWheel;
    // What a smooth wheel has turned short of a whole step.
    int m_wheelRest = 0;
    // The document shown, without its fragment: a link within it stays in the page.
    QUrl m_documentUrl;
};
