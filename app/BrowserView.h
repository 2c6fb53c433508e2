#pragma once

#include "app/NetworkConsent.h"
#include "app/PageEngine.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class NoticeBar;
class MemoFindBar;
class QAction;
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
    // Error when the browser cannot be loaded. source is the file it was made from (empty: the
    // text typed): the user's "Luba" holds for every document made from it until another
    // source is shown; a folder in the consent's list is allowed at once.
    void show(PageDocument document, const QString &source = {});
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

    // The folders the user allows the network for; unset: none, and none remembered.
    void setNetworkConsent(sulvana::NetworkConsent consent) { m_networkConsent = std::move(consent); }
    // The bar above the page that asks for the network.
    NoticeBar *networkNotice() const { return m_networkNotice; }
    // The find bar below the page, nullptr until first opened.
    MemoFindBar *findBar() const { return m_findBar; }
    // How large the page is drawn, 1.0 its own size; it stays for the run of the program.
    qreal zoom() const { return m_zoom; }

    // The page's own commands, on its menu and on its keys while the focus is in the page or in
    // its find bar.
    QAction *actFind = nullptr; // Ctrl+F
    QAction *actFindNext = nullptr; // F3
    QAction *actFindPrevious = nullptr; // Shift+F3
    QAction *actZoomIn = nullptr; // Ctrl+Plus, Ctrl+=
    QAction *actZoomOut = nullptr; // Ctrl+Minus
    QAction *actZoomReset = nullptr; // Ctrl+0
    // Where the page is scrolled to, in CSS pixels (see PageEngine::scrollPosition); none
    // without a document.
    QPointF scrollPosition() const;
    // Scrolls to position (CSS pixels) once the page has loaded: a page read again keeps its
    // place.
    void scrollWhenLoaded(QPointF position);

signals:
    void loadFinished(bool ok);
    // Something to show for a while where the window tells passing things ("Suurendus 125%"),
    // as QStatusBar::showMessage takes it.
    void statusMessage(const QString &text, int timeoutMs);
    // The page would go to url (cause: a LinkCause); the page stays where it is.
    void linkRequested(const QUrl &url, int cause);
    // The mouse's back (-1) or forward (+1) button over the page.
    void historyRequested(int step);

private:
    void showFailure();
    // Runs next once the page has loaded (at once when it has).
    void whenLoaded(std::function<void()> next);

    void waitForPreload();
    void askForNetwork(int count);
    void allowNetwork(bool remember);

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
    sulvana::NetworkConsent m_networkConsent;
    NoticeBar *m_networkNotice = nullptr;
    // The document shown and the file it was made from; the file the user has allowed.
    PageDocument m_document;
    QString m_source;
    std::optional<QString> m_allowedSource;

    void showFindBar();
    // Shows the bar, with selection when it was closed (see MemoFindBar::open).
    void openFindBar(const QString &selection);
    void closeFindBar();
    void stopFinding();
    // Asks for the bar's text: the next match (backward: the previous one) when it is what was
    // looked for last, else the first.
    void findNext(bool backward);
    // Searches afresh for what the open bar holds, as typed or in a page just loaded.
    void findAgain();
    void showMatches(int active, int total);
    // Moves the zoom by steps of the browser's scale (negative: smaller).
    void zoomBy(int steps);
    void applyZoom(qreal factor);
    // Ours before the window's entries on the page's menu, whose last stays "Salvesta PDF-ina…".
    QList<QAction *> ownMenuActions() const;

    MemoFindBar *m_findBar = nullptr;
    QAction *m_ownSeparator = nullptr;
    qreal m_zoom = 1.0;
};
