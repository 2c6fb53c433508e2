#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class LocalFileScheme;

// What the page shown holds, read in one round trip to the renderer.
struct BrowserDocument {
    bool isHtml = false; // an HTML document (not XML, SVG, ...)
    bool hasBody = false; // it has a body element
    QString bodyText; // the body's rendered text (innerText), line breaks as the browser gives them
};

// The embedded browser (wbHTML): our layer over QWebEngineView. Local file addresses are
// served through a scheme of our own so that a file shows as an HTML page in UTF-8 whatever
// its name ends in; nothing is stored on disk (off-the-record profile).
class BrowserView : public QWidget
{
    Q_OBJECT
public:
    explicit BrowserView(QWidget *parent = nullptr);
    ~BrowserView() override;

    // Registers our scheme with the browser engine; must run before the application object
    // exists (prepareApplicationStart does it).
    static void registerSchemes();

    // Starts loading the address and returns at once; the page loads and shows on its own.
    // A "file://" address carries the local path as is: nothing in it is escaped.
    void navigate(const QString &address);
    // The address of the last navigation, as given.
    const QString &address() const { return m_address; }

    // Whether a page has been loaded: any finished load counts, also one that failed and
    // shows the browser's error page.
    bool hasDocument() const { return m_hasDocument; }

    // Reads the current document. Needs hasDocument(). Waits for the renderer in a nested
    // event loop that takes no user input; Error when it does not answer within the bound.
    BrowserDocument document(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    QWebEngineView *view() const { return m_view; }

signals:
    void loadFinished(bool ok);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<LocalFileScheme> m_schemeHandler;
    std::unique_ptr<QWebEngineProfile> m_profile;
    QWebEngineView *m_view = nullptr;
    QWebEnginePage *m_page = nullptr;
    QString m_address;
    bool m_hasDocument = false;
};
