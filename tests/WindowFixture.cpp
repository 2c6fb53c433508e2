#include "WindowFixture.h"

#include "app/BrowserView.h"
#include "app/ErrorReport.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QWebEngineView>
#include <QtTest>

using namespace sulvana;

bool WindowFixture::start(const QString &subfolder)
{
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        return false;
    const QString current = subfolder.isEmpty() ? m_dir->path() : m_dir->filePath(subfolder);
    if (!QDir().mkpath(current))
        return false;
    m_oldCwd = QDir::currentPath();
    if (!QDir::setCurrent(current))
        return false;
    boxes.clear();
    prompts.clear();
    answers.clear();
    standingAnswer.clear();
    cursorBusyAtBox = false;
    paramsRequests.clear();
    paramsAnswer.reset();
    setErrorBoxSeam([this](QWidget *, const QString &text) {
        boxes << text;
        const QCursor *cursor = QApplication::overrideCursor();
        cursorBusyAtBox = cursor && cursor->shape() == Qt::WaitCursor;
    });
    setFilePromptSeam([this](QWidget *, const FilePromptRequest &request) {
        prompts << request;
        return answers.isEmpty() ? standingAnswer : answers.takeFirst();
    });
    m_win = std::make_unique<TfXMLMain>();
    m_win->setParamsPrompt([this](QWidget *, const ParamsPromptRequest &request) {
        paramsRequests << request;
        return paramsAnswer;
    });
    m_win->show();
    return QTest::qWaitForWindowExposed(m_win.get());
}

void WindowFixture::stop()
{
    m_win.reset();
    setErrorBoxSeam(nullptr);
    setFilePromptSeam(nullptr);
    if (!m_oldCwd.isEmpty())
        QDir::setCurrent(m_oldCwd);
    m_dir.reset();
}

void turnPage(TfXMLMain *window, int index)
{
    window->pcLehed->setCurrentIndex(index);
    QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
}

QWebEngineView *engineView(const BrowserView *browser)
{
    return qobject_cast<QWebEngineView *>(browser->view());
}
