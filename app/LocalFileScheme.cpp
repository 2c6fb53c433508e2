#include "app/LocalFileScheme.h"

#include "io/FileServices.h"

#include <QBuffer>
#include <QFile>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <cerrno>
#include <unistd.h>

const QByteArray LocalFileScheme::name = QByteArrayLiteral("sulvana-file");

void LocalFileScheme::registerScheme()
{
    // Registered once per process, by whichever view comes first.
    if (QWebEngineUrlScheme::schemeByName(name).name() == name)
        return;
    QWebEngineUrlScheme scheme(name);
    // Path syntax keeps relative references working as with file addresses. Each page gets an
    // origin of its own, as file pages do in a browser: it may show pictures and style sheets
    // beside it, but its scripts cannot read other local files.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::NoAccessAllowed);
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
    // Opened as every other read of the program: a FIFO or a device would block this, the
    // window's thread, until a writer came.
    int err = 0;
    const int fd = sulvana::openRegularFile(path, err);
    if (fd < 0) {
        const bool missing = err == ENOENT || err == ENOTDIR || err == EISDIR;
        job->fail(missing ? QWebEngineUrlRequestJob::UrlNotFound : QWebEngineUrlRequestJob::RequestDenied);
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
