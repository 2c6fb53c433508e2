#include "app/AppStart.h"
#include "app/BrowserView.h"
#include "app/WindowArguments.h"
#include "app/uXMLMain.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

// Runs a call once the window has been shown on the screen and painted for the first time.
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWindow *window, std::function<void()> call)
        : QObject(window)
        , m_call(std::move(call))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window paints while it handles its first expose; the call comes after that.
        if (event->type() == QEvent::Expose && m_call) {
            QTimer::singleShot(0, watched, std::exchange(m_call, nullptr));
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    std::function<void()> m_call;
};

} // namespace

int main(int argc, char *argv[])
{
    ApplicationStart start;
    // The application would look for a display first, which a terminal may not have.
    start.early = [&]() -> std::optional<int> {
        if (const auto early = earlyWindowAction(argc, argv); early != WindowArguments::Action::Open)
            return answerWindowArguments({ early, {}, {} });
        return std::nullopt;
    };
    start.run = [&](QApplication &app) {
        // Qt has taken its own options (-platform, ...) out of the arguments by now.
        const WindowArguments arguments = parseWindowArguments(QCoreApplication::arguments().mid(1));
        if (const int code = answerWindowArguments(arguments); code >= 0)
            return code;
        TfXMLMain fXMLMain;
        fXMLMain.show();
        // The page's browser engine loads meanwhile, off the window's thread: at once when files
        // were given (the page will want it soon), else once the window is on the screen, since
        // mapping its libraries competes with the first paint.
        BrowserView *browser = fXMLMain.wbHTML;
        if (arguments.files.isEmpty())
            new AfterFirstPaint(fXMLMain.windowHandle(), [browser] { browser->preloadModule(); });
        else
            QTimer::singleShot(0, browser, [browser] { browser->preloadModule(); });
        // The window paints before the files are read.
        if (!arguments.files.isEmpty())
            QTimer::singleShot(0, &fXMLMain, [&] { fXMLMain.openFromArguments(arguments.files); });
        return app.exec();
    };
    return startApplication(argc, argv, start);
}
