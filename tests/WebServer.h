#pragma once

// A small web server on 127.0.0.1 for the tests of fetching stylesheets, over http or https, and
// the certificates for it, made by openssl.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <optional>

// Answers each path with a fixed reply and records what it was asked.
class FixedServer : public QObject
{
public:
    struct Reply {
        QByteArray raw; // written as it stands, then the connection closed
        bool silent = false; // never answers
        qint64 streamed = 0; // a body this long without a length, after a header
    };

    // With tls set, the server speaks https with that certificate and key.
    bool listen(const QSslConfiguration *tls = nullptr)
    {
        if (tls) {
            auto *server = new QSslServer(this);
            server->setSslConfiguration(*tls);
            m_server = server;
        } else {
            m_server = new QTcpServer(this);
        }
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                take(socket);
        });
        return m_server->listen(QHostAddress::LocalHost);
    }
    void close()
    {
        m_server->close();
        for (QTcpSocket *socket : findChildren<QTcpSocket *>())
            socket->abort();
    }
    QString address(const QString &path, const QString &host = QStringLiteral("127.0.0.1")) const
    {
        const QString scheme = qobject_cast<QSslServer *>(m_server) ? QStringLiteral("https") : QStringLiteral("http");
        return QStringLiteral("%1://%2:%3%4").arg(scheme, host).arg(m_server->serverPort()).arg(path);
    }

    QHash<QByteArray, Reply> replies; // by path; any other is 404
    QList<QByteArray> asked; // the paths, in order
    QList<QByteArray> heads; // the requests' heads, in order

private:
    void take(QTcpSocket *socket)
    {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            buffer->clear();
            const QByteArray path = head.split(' ').value(1);
            asked << path;
            heads << head;
            answer(socket, replies.value(path, { "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n" }));
        });
    }
    static void answer(QTcpSocket *socket, const Reply &reply)
    {
        if (reply.silent)
            return;
        socket->write(reply.raw);
        if (reply.streamed > 0) {
            const QByteArray chunk(64 * 1024, 'x');
            for (qint64 sent = 0; sent < reply.streamed; sent += chunk.size())
                socket->write(chunk);
        }
        socket->disconnectFromHost();
    }

    QTcpServer *m_server = nullptr;
};

inline FixedServer::Reply ok(const QByteArray &body, const QByteArray &type = "application/xslt+xml")
{
    return { "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body };
}

// With a cookie, which the next request must not send back.
inline FixedServer::Reply redirect(const QString &to)
{
    return { "HTTP/1.1 302 Found\r\nLocation: " + to.toUtf8()
        + "\r\nSet-Cookie: kypsis=1; Path=/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" };
}

using Replies = QHash<QByteArray, FixedServer::Reply>;

inline bool runOpenssl(const QStringList &args)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), args);
    return openssl.waitForFinished(120000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

// The server's side of TLS with the certificate in cert and the key in key (PEM files).
inline std::optional<QSslConfiguration> serverTls(const QString &cert, const QString &key)
{
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(cert);
    QFile keyFile(key);
    if (certs.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certs.first());
    config.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    return config;
}

// A self-signed certificate for 127.0.0.1, made in folder.
inline std::optional<QSslConfiguration> selfSigned(const QString &folder)
{
    const QString key = folder + QStringLiteral("/self-key.pem");
    const QString cert = folder + QStringLiteral("/self-cert.pem");
    if (!runOpenssl(
            { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1") }))
        return std::nullopt;
    return serverTls(cert, key);
}

// An authority of the test's own and a server certificate it signed for 127.0.0.1 and
// localhost, made in folder.
struct SignedServer {
    QByteArray authority; // PEM, for the client to trust
    QSslConfiguration tls; // the server's side
};
inline std::optional<SignedServer> signedByTestAuthority(const QString &folder)
{
    const QString caKey = folder + QStringLiteral("/ca-key.pem");
    const QString ca = folder + QStringLiteral("/ca.pem");
    const QString key = folder + QStringLiteral("/server-key.pem");
    const QString request = folder + QStringLiteral("/server.csr");
    const QString cert = folder + QStringLiteral("/server.pem");
    const QString extensions = folder + QStringLiteral("/server.ext");
    QFile ext(extensions);
    if (!ext.open(QIODevice::WriteOnly)
        || ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                     "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")
            < 0)
        return std::nullopt;
    ext.close();
    if (!runOpenssl({ QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), caKey,
            QStringLiteral("-out"), ca, QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
            QStringLiteral("/CN=Sulvana test authority"), QStringLiteral("-addext"),
            QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
            QStringLiteral("keyUsage=critical,keyCertSign,cRLSign") })
        || !runOpenssl({ QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
            QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), request,
            QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1") })
        || !runOpenssl({ QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
            QStringLiteral("-CA"), ca, QStringLiteral("-CAkey"), caKey, QStringLiteral("-set_serial"),
            QStringLiteral("2"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), extensions,
            QStringLiteral("-out"), cert }))
        return std::nullopt;
    std::optional<QSslConfiguration> tls = serverTls(cert, key);
    QFile authority(ca);
    if (!tls || !authority.open(QIODevice::ReadOnly))
        return std::nullopt;
    return SignedServer { authority.readAll(), *tls };
}
