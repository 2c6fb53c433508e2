#pragma once

#include "WorkFolder.h"
#include "app/FilePrompt.h"
#include "app/ParamsPrompt.h"
#include "app/PrintPrompt.h"
#include "app/SavePrompt.h"
#include "app/WindowServices.h"
#include "app/uXMLMain.h"
#include "io/WriteCalls.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class BrowserView;
class QWebEngineView;

// The engine starts its processes on the first page; a busy machine needs a generous bound.
constexpr int kLoadBound = 60000;

// Turns the window to a page as a click on its tab does, and runs the page's work, which the
// window starts once the change has been signalled.
void turnPage(TfXMLMain *window, int index);

// The writes of a window in a test: the system's calls, or the fault double a test puts in.
class SwitchedWriteCalls : public sulvana::WriteCalls
{
public:
    const sulvana::WriteCalls *target = &sulvana::systemWriteCalls();

    int open(const char *path, int flags, mode_t mode) const override { return target->open(path, flags, mode); }
    long write(int fd, const char *data, std::size_t size) const override { return target->write(fd, data, size); }
    int close(int fd) const override { return target->close(fd); }
    int fstatvfs(int fd, struct statvfs *info) const override { return target->fstatvfs(fd, info); }
};

// One window session of a test: a fresh temporary folder as the current folder (work files go
// there), and the real window, shown, built with the fixture's services: the error box and the
// prompts answered and recorded here, the hooks and doubles below passed on. start() in a
// test's init(), stop() in its cleanup().
class WindowFixture
{
public:
    // false when the folder or the window could not be set up. With subfolder, the current
    // folder is that folder inside the temporary one (made here).
    bool start(const QString &subfolder = {});
    void stop();
    // Replaces the window by one built with the fixture's services as adjust changes them.
    bool reopen(const std::function<void(sulvana::WindowServices &)> &adjust);

    // Services that answer, record and pass on through this fixture, for a window of the test's
    // own.
    sulvana::WindowServices services();

    TfXMLMain *win() const { return m_win.get(); }
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString folder() const { return m_dir->path(); }

    // The next prompts return these names in turn, then nothing (cancel).
    void answerPrompts(const QStringList &names) { answers = names; }
    void turnTo(int index) { turnPage(m_win.get(), index); }
    // Turns to the preview page, from the first page where it is shown already, so that its work
    // runs again.
    void turnToPreview();
    // turnToPreview(), then waits for the browser's load: false when none ended within kLoadBound.
    // ok, where given, is whether the load went through.
    bool showPreview(bool *ok = nullptr);
    // html put in mRes and shown on the preview page, its load gone through; at once when this
    // window shows it already.
    bool showHtml(const QString &html);

    QStringList boxes; // the texts the error box was given
    QList<sulvana::FilePromptRequest> prompts; // every prompt asked
    QStringList answers;
    QString standingAnswer; // what every prompt returns once answers is used up (empty: cancel)
    bool cursorBusyAtBox = false; // the wait cursor was still set when the last box came
    QList<sulvana::ParamsPromptRequest> paramsRequests; // every "Parameetrid" dialog asked
    std::optional<sulvana::StylesheetParams> paramsAnswer; // what the dialog returns (none: cancel)

    // Passed on to the window; reset by start().
    sulvana::ErrorBoxFn onBox; // called after the box has been recorded
    sulvana::PrintPromptFn printPrompt; // unset: the print dialog is cancelled
    sulvana::LinePromptFn linePrompt; // unset: the go-to-line prompt is cancelled
    QString programFolder; // empty: the test program's folder
    SwitchedWriteCalls writeCalls;
    sulvana::DataBoundRule dataBound = sulvana::DataBound::forSystem;
    std::function<void(sulvana::WorkControl &)> longWorkStarted;
    // The folders allowed the network ("Luba alati selles kaustas"), canonical; in memory only.
    QStringList networkFolders;
    QList<QUrl> opened; // every address handed to the desktop's programs, none opened
    // The window's settings file, never the user's: start() names one in a fresh folder of its
    // own, with no file yet (the first start); reopen() keeps it.
    QString settingsFile;
    // Every "Salvesta muudatused?" asked (the memos it named), and its answer.
    QList<QStringList> saveQuestions;
    sulvana::SaveAnswer saveAnswer = sulvana::SaveAnswer::Discard;

private:
    std::optional<WorkFolder> m_dir;
    std::unique_ptr<TfXMLMain> m_win;
    // What showHtml showed last, and in which window.
    QString m_shownHtml;
    const TfXMLMain *m_shownIn = nullptr;
    std::optional<QTemporaryDir> m_settingsDir;
};

// The browser's engine view (the browser loaded), for what only the engine tells.
QWebEngineView *engineView(const BrowserView *browser);

// What the window shows for a document: its serialized text as a plain load would put it.
QString shownText(const QString &path);

// A small PNG picture of side × side pixels in one colour.
QByteArray pngPicture(int side, Qt::GlobalColor colour);
