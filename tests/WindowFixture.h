#pragma once

#include "app/FilePrompt.h"
#include "app/ParamsPrompt.h"
#include "app/uXMLMain.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class BrowserView;
class QWebEngineView;

// One window session of a test: a fresh temporary folder as the current folder (work files go
// there), the error box and the file prompt answered through their seams, and the real window,
// shown. start() in a test's init(), stop() in its cleanup().
// Turns the window to a page as a click on its tab does, and runs the page's work, which the
// window starts once the change has been signalled.
void turnPage(TfXMLMain *window, int index);

class WindowFixture
{
public:
    // false when the folder or the window could not be set up. With subfolder, the current
    // folder is that folder inside the temporary one (made here).
    bool start(const QString &subfolder = {});
    void stop();

    TfXMLMain *win() const { return m_win.get(); }
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString folder() const { return m_dir->path(); }

    // The next prompts return these names in turn, then nothing (cancel).
    void answerPrompts(const QStringList &names) { answers = names; }
    void turnTo(int index) { turnPage(m_win.get(), index); }

    QStringList boxes; // the texts the error box was given
    QList<sulvana::FilePromptRequest> prompts; // every prompt asked
    QStringList answers;
    QString standingAnswer; // what every prompt returns once answers is used up (empty: cancel)
    bool cursorBusyAtBox = false; // the wait cursor was still set when the last box came
    QList<sulvana::ParamsPromptRequest> paramsRequests; // every "Parameetrid" dialog asked
    std::optional<sulvana::StylesheetParams> paramsAnswer; // what the dialog returns (none: cancel)

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCwd;
    std::unique_ptr<TfXMLMain> m_win;
};

// The browser's engine view (the browser loaded), for what only the engine tells.
QWebEngineView *engineView(const BrowserView *browser);
