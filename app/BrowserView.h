#pragma once

#include "app/PageEngine.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QThread;

// The embedded browser (wbHTML). The engine comes from the browser module, made on the first
// navigation (or load()); until then the page is empty, and when the module cannot be loaded
// the page says why.
// The message when the browser gives no text for its page (its renderer gone, say).
inline QString browserReadFailureMessage()
{
    return QStringLiteral("Brauser ei saanud lehte lugeda");
}

class BrowserView : public QWidget
{
    Q_OBJECT
public:
    // The browser module is modulePath; empty: beside the installed program's libraries, else
    // beside the program (tests and benchmarks, whose programs live elsewhere, name it).
    explicit BrowserView(const QString &modulePath = {}, QWidget *parent = nullptr);
    ~BrowserView() override;

    QString modulePath() const;

    // Starts loading the module's libraries on a thread of their own, so that the page finds
    // them loaded; the window keeps answering meanwhile. Once, after the application exists.
    void preloadModule();

    // Loads the module and makes the engine's view, once; false when it cannot, with the
    // reason (failure()) shown on the page.
    bool load();
    QString failure() const { return m_failure; }

    // Starts loading the document and returns at once; the page loads and shows on its own.
    // Error when the browser cannot be loaded.
    void show(const PageDocument &document);
    // Where the page shown is: "file://" and the local path of its document, unescaped.
    const QString &address() const { return m_address; }

    // Whether there is a document: from the moment a navigation has begun, also while it is
    // still loading or when it failed and shows the browser's error page.
    bool hasDocument() const { return !m_address.isEmpty() && m_engine; }
    // Whether the last navigation is still loading.
    bool loading() const { return m_loading; }

    // Reads the current document once its load has finished: answer comes later on this
    // thread, nothing when the page could not be read. Needs hasDocument().
    void readDocument(PageEngine::DocumentAnswer answer);
    // The same, waiting in a nested event loop that takes no user input.
    BrowserDocument document();
    // The current document as PDF, once its load has finished (see PageEngine::printToPdf):
    // empty when the engine made none. Needs hasDocument().
    void printToPdf(PageEngine::PdfAnswer answer);
    // Prints the current document once loaded; the printer is kept until the answer.
    void print(std::shared_ptr<QPrinter> printer, PageEngine::PrintAnswer answer);
    // What the page's context menu offers besides copying and selecting.
    void setMenuActions(const QList<QAction *> &actions);

    // The engine's own view (a QWebEngineView), nullptr until loaded.
    QWidget *view() const;

    // Where the page is scrolled to, in CSS pixels; none before there is an engine.
    QPointF scrollPosition() const;
    // Scrolls the page to position (CSS pixels) once it has loaded.
    void scrollTo(QPointF position);

signals:
    void loadFinished(bool ok);
    // The page would go to url (cause: a LinkCause); the page stays where it is.
    void linkRequested(const QUrl &url, int cause);
    // The mouse's back (-1) or forward (+1) button over the page.
    void historyRequested(int step);

private:
    void showFailure();
    // Runs next once the page has loaded (at once when it has).
    void whenLoaded(std::function<void()> next);

    void waitForPreload();

    QString m_modulePath;
    // The thread that preloads the module, until the page waits for it.
    std::unique_ptr<QThread> m_preloading;
    std::unique_ptr<PageEngine> m_engine;
    QLabel *m_failureLabel = nullptr;
    QString m_failure;
    QString m_address;
    bool m_loading = false;
    QList<QAction *> m_menuActions;
    std::vector<std::function<void()>> m_waitingForLoad;
};
