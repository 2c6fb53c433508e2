#include "app/LocalFileScheme.h"

#include "io/FileServices.h"

#include <QBuffer>
#include <QFile>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QtGlobal>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <unistd.h>

const QByteArray LocalFileScheme::name = QByteArrayLiteral("sulvana-file");

namespace {

struct FreeMalloced {
    void operator()(char *p) const { std::free(p); }
};

// The real path (links and "..", "." resolved) of an existing path; empty when it has none.
QByteArray realPath(const QByteArray &nativePath)
{
    const std::unique_ptr<char, FreeMalloced> real(::realpath(nativePath.constData(), nullptr));
    return real ? QByteArray(real.get()) : QByteArray();
}

bool isUnder(const QByteArray &path, const QByteArray &folder)
{
    if (folder.isEmpty())
        return false;
    if (path == folder)
        return true;
    // The root folder is the one real path that ends in '/'.
    return path.startsWith(folder.endsWith('/') ? folder : folder + '/');
}

} // namespace

void LocalFileScheme::registerScheme()
{
    // Registered once per process, by whichever view comes first.
    if (QWebEngineUrlScheme::schemeByName(name).name() == name)
        return;
    QWebEngineUrlScheme scheme(name);
    // Path syntax keeps relative references working as with file addresses. Each page gets an
    // origin of its own (no access to another page of the scheme); its loads of the files
    // beside it are cross-origin then, and fonts and script reads need CORS for those. Neither
    // local access (file: addresses: the whole disk) nor a secure context (it would turn allowed
    // http content into blocked mixed content).
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::Flags flags = QWebEngineUrlScheme::NoAccessAllowed | QWebEngineUrlScheme::CorsEnabled;
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    flags |= QWebEngineUrlScheme::FetchApiAllowed;
#endif
    scheme.setFlags(flags);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl LocalFileScheme::urlForPath(const QString &path)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(name));
    // Decoded mode: a '%', '#' or '?' in a file name is part of the name.
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

QString LocalFileScheme::pathOfUrl(const QUrl &url)
{
    return url.path(QUrl::FullyDecoded);
}

void LocalFileScheme::setPage(const QString &documentPath, const QByteArray &bytes, const QString &folder)
{
    m_documentPath = documentPath;
    m_documentBytes = bytes;
    m_folder = realPath(QFile::encodeName(folder));
}

void LocalFileScheme::requestStarted(QWebEngineUrlRequestJob *job)
{
    // Our own pages have opaque origins ("null"); the program's navigation has none. A page
    // from anywhere else (a web page reached by a link) gets no local files.
    const QUrl initiator = job->initiator();
    if (!initiator.isEmpty() && initiator.toString() != QStringLiteral("null")) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString path = pathOfUrl(job->requestUrl());
    if (path == m_documentPath) {
        // Shared with the handler, not copied; the buffer goes with the job.
        auto *buffer = new QBuffer;
        buffer->setData(m_documentBytes);
        buffer->open(QIODevice::ReadOnly);
        connect(job, &QObject::destroyed, buffer, &QObject::deleteLater);
        job->reply(QByteArrayLiteral("text/html;charset=utf-8"), buffer);
        return;
    }
    // Only what really lies in the page's folder: "..", an absolute path or a link beside the
    // page that points elsewhere resolve outside it.
    const QByteArray real = realPath(QFile::encodeName(path));
    if (real.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (!isUnder(real, m_folder)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // Opened as every other read of the program: a FIFO or a device would block this, the
    // window's thread, until a writer came.
    int err = 0;
    const int fd = sulvana::openRegularFile(real, err);
    if (fd < 0) {
        const bool missing = err == ENOENT || err == ENOTDIR || err == EISDIR;
        job->fail(missing ? QWebEngineUrlRequestJob::UrlNotFound : QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // A folder of the path swapped for a link between the check and the open would lead out:
    // what was opened is checked again.
    if (!isUnder(realPath("/proc/self/fd/" + QByteArray::number(fd)), m_folder)) {
        ::close(fd);
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    auto *file = new QFile;
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        delete file;
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    // The engine reads the file on its own thread until the job ends.
    connect(job, &QObject::destroyed, file, &QObject::deleteLater);

    QByteArray type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
    if (type.startsWith("text/"))
        type += ";charset=utf-8";
    job->reply(type, file);
}
