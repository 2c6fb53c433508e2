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
    // Where the page is scrolled to, in CSS pixels (whatever the zoom), as last reported.
    virtual QPointF scrollPosition() const = 0;
    // Scrolls the page shown to position, in CSS pixels.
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
