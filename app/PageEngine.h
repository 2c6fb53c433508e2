#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QPrinter;
class QWidget;

// What the page shown holds, read in one round trip to the renderer.
struct BrowserDocument {
    bool isHtml = false; // an HTML document (not XML, SVG, ...)
    bool hasBody = false; // it has a body element
    QString bodyText; // the body's rendered text (innerText), line breaks as the browser gives them
};

// A page to show: a result, served from the bytes the window wrote to its work file, under the
// address folder/name, so that relative references resolve in folder.
struct PageDocument {
    QByteArray bytes;
    QString folder; // absolute, without a '/' at the end
    QString name; // "temp.res" for a result
    bool networkAllowed = false; // the user has allowed it to load from the network
    // A file of its own shown as it is (an HTML page, a picture, a text): bytes stay empty and
    // the file is read from disk with the type of its name.
    bool fromDisk = false;
    QString fragment; // where the page opens, without '#'; empty: at its top
};

// Why the page asked to go elsewhere.
enum class LinkCause {
    Link, // the user followed a link or sent a form
    NewWindow, // the user's window.open or target=_blank
    Script, // the page's own navigation: location=, a meta refresh, a redirect
};

// The browser engine as the window sees it. It lives in a module of its own (sulvana-browser),
// loaded when the page first needs it: the engine's libraries take longer to load than all
// of the rest of the window. Everything here is called on the window's thread.
class PageEngine
{
public:
    struct Events {
        std::function<void()> loadStarted;
        std::function<void(bool ok)> loadFinished;
        // The document has asked the network count times so far and been refused; never
        // called from inside the engine's own call.
        std::function<void(int count)> networkBlocked;
        // The page would go to url: the engine stays where it is, the window decides.
        std::function<void(const QUrl &url, LinkCause cause)> linkRequested;
        // The mouse's back (-1) or forward (+1) button over the page.
        std::function<void(int step)> historyRequested;
    };
    using DocumentAnswer = std::function<void(std::optional<BrowserDocument>)>;
    using PdfAnswer = std::function<void(QByteArray pdf)>;
    using PrintAnswer = std::function<void(bool ok)>;

    virtual ~PageEngine() = default;

    // The engine's view, a child of the parent it was made for.
    virtual QWidget *widget() const = 0;
    // Starts loading the document. The engine keeps its bytes: a reload shows the same page.
    virtual void show(const PageDocument &document) = 0;
    // Asks the renderer for the document; answer comes later on this thread, nothing when the
    // page could not be read. It may come after the asker has given up.
    virtual void readDocument(DocumentAnswer answer) = 0;
    // The page as PDF: A4 portrait, 15 mm margins, backgrounds printed. Answer comes later on
    // this thread, empty when the engine made none.
    virtual void printToPdf(PdfAnswer answer) = 0;
    // Prints the page on printer, which the engine keeps until it answers.
    virtual void print(std::shared_ptr<QPrinter> printer, PrintAnswer answer) = 0;
    // The page's context menu: the engine's copying and selecting, then these actions.
    virtual void setMenuActions(const QList<QAction *> &actions) = 0;

    // A search's answer: the active match (from 1) of all there are; 0 of 0 when none.
    using FindAnswer = std::function<void(int active, int total)>;
    // Finds text in the page, not case-sensitively: the same text again steps to the next match
    // (backward: the previous one), round the end; other text starts at the match shown last, a
    // page just loaded at its start. Only the answer to the latest search comes; none comes to a
    // search of a page since replaced.
    virtual void find(const QString &text, bool backward, FindAnswer answer) = 0;
    // Ends the search and its highlighting; its match stays selected, and the next search starts
    // after it.
    virtual void stopFinding() = 0;
    // How large the page is drawn, 1.0 its own size. Kept across navigations.
    virtual void setZoom(qreal factor) = 0;
    // Called with whole steps (up: positive) for the wheel turned over the page with Ctrl held,
    // which the page itself then does not get.
    virtual void setZoomWheel(std::function<void(int steps)> stepped) = 0;
    // The text selected in the page, empty when none.
    virtual QString selectedText() const = 0;
    // Where the page is scrolled to, in the page's own (CSS) pixels whatever its zoom: the
    // engine's last report, which lags a scroll by a frame.
    virtual QPointF scrollPosition() const = 0;
    // Scrolls the page shown to position, in CSS pixels, out of reach of the page's scripts.
    virtual void scrollTo(QPointF position) = 0;
};

// The module's one entry point: registers our URL scheme with the engine on its first call
// (before any profile exists, as the engine requires), then makes an engine inside parent.
// Returns nullptr when the engine cannot be made. The name changes with the interface, so that a
// stale installed module is refused instead of called through the wrong table.
using CreatePageEngine = PageEngine *(QWidget *parent, PageEngine::Events events);
inline constexpr char kCreatePageEngineName[] = "sulvana_create_page_engine_3";

// The scheme the page's local files are addressed by.
inline constexpr char kLocalFileScheme[] = "sulvana-file";
