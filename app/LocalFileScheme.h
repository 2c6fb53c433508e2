#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

// Local files for the embedded browser. Plain file navigation lets the engine pick the type
// by the name, and names like "temp.res" start a download instead of showing a page; through
// this scheme the page's document is always an HTML page whose text without a declared charset
// is UTF-8, served from the bytes the window gave, whenever the engine asks for it again. Other
// files it refers to (pictures, style sheets, scripts, fonts) keep the type of their name and
// are served only from the page's folder and below it. Files are streamed, so any size shows.
class LocalFileScheme : public QWebEngineUrlSchemeHandler
{
public:
    static const QByteArray name;

    // Must run before the application object exists.
    static void registerScheme();
    // The scheme's address of a local path; the path is taken literally.
    static QUrl urlForPath(const QString &path);
    static QString pathOfUrl(const QUrl &url);

    explicit LocalFileScheme(QObject *parent = nullptr)
        : QWebEngineUrlSchemeHandler(parent)
    {
    }

    // The page's document: the address path it is asked for by, its bytes, and the folder
    // whose files the page may load.
    void setPage(const QString &documentPath, const QByteArray &bytes, const QString &folder);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QString m_documentPath;
    QByteArray m_documentBytes;
    // The folder's real path, as realpath gives it; empty when it has none (gone meanwhile).
    QByteArray m_folder;
};
