#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>

#include <memory>

class QTemporaryDir;
class QThread;

namespace TestSupport {

// An HTTP or HTTPS server on 127.0.0.1 for tests, running on its own thread so
// that blocking calls of the code under test (synchronous requests, waiting
// sockets, child processes) can talk to it.
//
//     LocalHttpServer server;
//     QVERIFY2(server.start(), qPrintable(server.errorString()));
//     server.setRoute("/a.txt", LocalHttpServer::Response::ok("hello"));
//     fetch(server.url("/a.txt"));
//
// Paths without a route answer 404. Every connection is closed after its answer.
class LocalHttpServer
{
public:
    enum class Scheme { Http, Https };

    // How the server answers one request.
    struct Response
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers; // besides Content-Type/-Length
        QByteArray contentType = "application/octet-stream";
        bool reportLength = true; // false: no Content-Length; the close ends the body
        int delayMs = 0;          // pause before anything is sent
        int chunkSize = 0;        // > 0: send the body in pieces of this size ...
        int chunkIntervalMs = 0;  // ... with this pause between them
        bool silent = false;      // accept the request and never send a byte
        qint64 stallAfter = -1;   // >= 0: send the head and this many body bytes, then
                                  //       keep the connection open without sending more
        qint64 closeAfter = -1;   // >= 0: send the head and this many body bytes, then close
        bool endless = false;     // send the body over and over for as long as the client
                                  // reads (no Content-Length unless in `headers`)
        bool stepped = false;     // every piece (the head goes with the first) waits for
                                  // release(); delayMs and chunkIntervalMs do not apply

        static Response ok(const QByteArray &body, const QByteArray &contentType = "text/plain");
        static Response withStatus(int code, const QByteArray &body = {});
        static Response redirect(const QString &location, int code = 302);
    };

    // A request as the server saw it.
    struct Request
    {
        QByteArray method;
        QString path; // with the query, as sent
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    explicit LocalHttpServer(Scheme scheme = Scheme::Http);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer &) = delete;
    LocalHttpServer &operator=(const LocalHttpServer &) = delete;

    // Listens on 127.0.0.1 at a free port. For HTTPS this first makes a fresh
    // certificate authority and a server certificate for 127.0.0.1 with `openssl`.
    bool start();
    QString errorString() const;

    quint16 port() const;
    QString baseUrl() const;                // "http://127.0.0.1:<port>"
    QString url(const QString &path) const; // baseUrl() + path

    // Answers `path` (compared with the query first, then without it).
    void setRoute(const QString &path, const Response &response);
    // Answers the n-th request for `path` with the n-th response; the last one repeats.
    void setRoutes(const QString &path, const QList<Response> &responses);
    void clearRoutes();

    // Raw mode for line protocols such as Daytime: every connection gets `bytes`
    // after `delayMs` and is closed; no HTTP is spoken. Empty `bytes` with
    // `stayOpen` makes a server that accepts and never answers.
    void setRawReply(const QByteArray &bytes, int delayMs = 0, bool stayOpen = false);

    // Lets `pieces` pieces of stepped answers go, in the order they were held,
    // and returns once they are written; pieces released before anything is
    // held go as soon as they are.
    void release(int pieces = 1);
    // Pieces of stepped answers that wait for release().
    int heldPieces() const;

    QList<Request> requests() const;
    int requestCount(const QString &path) const; // path without the query

    // HTTPS only: the authority that signed the server certificate, as a PEM
    // file and as certificates; trustInThisProcess() adds it to Qt's default
    // TLS configuration, so Qt clients of this process accept the server.
    QString caCertificatePath() const;
    QList<QSslCertificate> caCertificates() const;
    void trustInThisProcess() const;

    // A port on 127.0.0.1 where nothing listens (connections are refused).
    static quint16 closedPort();

private:
    class Worker;
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    Scheme m_scheme;
    QThread *m_thread = nullptr;
    Worker *m_worker = nullptr;
    std::unique_ptr<QTemporaryDir> m_certificateFolder;
    QString m_error;
    quint16 m_port = 0;
};

} // namespace TestSupport
