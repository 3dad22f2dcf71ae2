#include "LocalHttpServer.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>

namespace TestSupport {

using Response = LocalHttpServer::Response;

// Fills only body and type; every other field keeps the default from the declaration.
LocalHttpServer::Response LocalHttpServer::Response::ok(const QByteArray &body,
                                                        const QByteArray &contentType)
{
    Response response;
    response.body = body;
    response.contentType = contentType;
    return response;
}

// Error and plain-text replies share the text/plain type.
LocalHttpServer::Response LocalHttpServer::Response::withStatus(int code, const QByteArray &body)
{
    Response response;
    response.status = code;
    response.body = body;
    response.contentType = "text/plain";
    return response;
}

// Built on withStatus, so the status is the given redirect code with a short body plus a Location
// header.
LocalHttpServer::Response LocalHttpServer::Response::redirect(const QString &location, int code)
{
    Response response = withStatus(code, "moved");
    response.headers.append({"Location", location.toUtf8()});
    return response;
}

// The one state both threads touch; the server and its worker each hold it through the shared
// pointer.
struct LocalHttpServer::Shared
{
    // Mutable so that const readers such as heldPieces and requests can lock it.
    mutable QMutex mutex;
    QHash<QString, QList<Response>> routes;
    // Counts requests per route key; reset whenever that route is replaced.
    QHash<QString, int> answered; // per route, for response sequences
    QList<Request> requests;
    // A copy of the worker's queue length, refreshed after each drain, for the test thread to
    // read.
    int heldPieces = 0;

    // When set, every new connection gets rawBytes regardless of what it sends.
    bool raw = false;
    QByteArray rawBytes;
    int rawDelayMs = 0;
    bool rawStayOpen = false;

    // Set in the constructor and read by the worker without the lock, since it never changes after
    // start.
    bool tls = false;
    QSslCertificate certificate;
    QSslKey key;
};

namespace {

// "/a?x=1" becomes "/a"; a path without "?" is returned unchanged.
QString pathWithoutQuery(const QString &path)
{
    const int query = path.indexOf('?');
    return query < 0 ? path : path.left(query);
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    // Any code not listed still gets a non-empty reason phrase.
    default:
        return "Status";
    }
}

// Writes `data` from `offset` in pieces, then closes the connection unless
// `keepOpen` is set. Runs on the server thread.
void sendPieces(QPointer<QTcpSocket> socket, QByteArray data, int offset, int chunkSize,
                int intervalMs, bool keepOpen)
{
    // The QPointer is null once the socket is destroyed, ending the chain.
    if (!socket)
        return;
    // A chunk size of 0 sends the rest in one write. With 10 bytes and chunks of 4, writes cover
    // 0–3, 4–7 and 8–9, and then the socket closes.
    const int size = chunkSize > 0 ? chunkSize : data.size();
    socket->write(data.mid(offset, size));
    const int next = offset + size;
    if (next < data.size()) {
        // The timer is parented to the socket, so it is dropped if the socket goes first.
        QTimer::singleShot(intervalMs, socket, [=] {
            sendPieces(socket, data, next, chunkSize, intervalMs, keepOpen);
        });
        return;
    }
    // keepOpen leaves the connection hanging after the last byte, as a stalled server would.
    if (!keepOpen)
        socket->disconnectFromHost();
}

// Keeps writing `piece` for as long as the client reads it; ends with the
// connection. Runs on the server thread.
void sendEndlessly(QPointer<QTcpSocket> socket, const QByteArray &piece)
{
    // Keeps at most four pieces queued beyond what the kernel took, so memory stays bounded
    // however long the client reads.
    const auto refill = [socket, piece] {
        while (socket && socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < 4 * piece.size())
            socket->write(piece);
    };
    // Each drained write triggers another refill; the loop ends once the socket is no longer
    // connected.
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, refill);
    refill();
}

bool runOpenssl(const QString &folder, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // Merged channels put openssl's error output into the text that failures report.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("openssl", arguments);
    // A hung openssl is killed rather than blocking the test indefinitely.
    if (!process.waitForFinished(TestSupport::kHangLimitMs)) {
        *error = "openssl " + arguments.join(' ') + " did not finish: " + process.errorString();
        process.kill();
        process.waitForFinished(TestSupport::kHangLimitMs);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = "openssl " + arguments.join(' ') + ": " +
                 QString::fromLocal8Bit(process.readAll()) + process.errorString();
        return false;
    }
    return true;
}

// True only when every byte was written.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A fresh authority ("ca.pem") and a server certificate for 127.0.0.1 signed by
// it ("server.pem", "server.key"), with small EC keys so that it takes a moment.
bool makeCertificates(const QString &folder, QString *error)
{
    const QByteArray authorityConfig = "[req]\n"
                                       "distinguished_name = dn\n"
                                       "x509_extensions = authority\n"
                                       "prompt = no\n"
                                       "[dn]\n"
                                       "CN = Halcrest Test Authority\n"
                                       "[authority]\n"
                                       "basicConstraints = critical,CA:TRUE\n"
                                       "keyUsage = critical,keyCertSign,cRLSign\n"
                                       "subjectKeyIdentifier = hash\n";
    const QByteArray serverConfig = "[req]\n"
                                    "distinguished_name = dn\n"
                                    "prompt = no\n"
                                    "[dn]\n"
                                    "CN = 127.0.0.1\n";
    // The IP subject alternative name is what lets clients accept this certificate for 127.0.0.1.
    const QByteArray serverExtensions = "subjectAltName = IP:127.0.0.1\n"
                                        "basicConstraints = CA:FALSE\n"
                                        "keyUsage = critical,digitalSignature\n"
                                        "extendedKeyUsage = serverAuth\n";
    // Configuration files are written first because each openssl step reads them from the folder.
    if (!writeText(folder + "/authority.cnf", authorityConfig) ||
        !writeText(folder + "/server.cnf", serverConfig) ||
        !writeText(folder + "/server.ext", serverExtensions)) {
        *error = "cannot write the certificate configuration in " + folder;
        return false;
    }
    const QStringList ecKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    // The three steps run in order and stop at the first failure, which leaves its text in error:
    // make the authority, make the server key and request, then sign the request.
    return runOpenssl(folder,
                      QStringList{"req", "-x509", "-config", "authority.cnf"} + ecKey +
                          QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2"},
                      error) &&
           runOpenssl(folder,
                      QStringList{"req", "-new", "-config", "server.cnf"} + ecKey +
                          QStringList{"-keyout", "server.key", "-out", "server.csr"},
                      error) &&
           runOpenssl(folder,
                      {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                       "-set_serial", QString::number(QDateTime::currentMSecsSinceEpoch()), "-days",
                       "2", "-extfile", "server.ext", "-out", "server.pem"},
                      error);
}

} // namespace

// Lives on the server thread after moveToThread; every member below is touched only there, except
// m_shared, which is guarded by its mutex.
class LocalHttpServer::Worker : public QTcpServer
{
public:
    explicit Worker(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    // Credits not used now stay for pieces held later: granting 3 with 1 piece waiting leaves 2.
    void grant(int pieces)
    {
        m_credits += pieces;
        drain();
    }

protected:
    // Runs on the server thread for each accepted connection.
    void incomingConnection(qintptr descriptor) override
    {
        QTcpSocket *socket = nullptr;
        if (m_shared->tls) {
            auto *secure = new QSslSocket(this);
            if (!secure->setSocketDescriptor(descriptor)) {
                delete secure;
                return;
            }
            secure->setLocalCertificate(m_shared->certificate);
            secure->setPrivateKey(m_shared->key);
            // Starts the TLS handshake; request bytes arrive through readyRead only after it
            // completes.
            secure->startServerEncryption();
            socket = secure;
        } else {
            socket = new QTcpSocket(this);
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
        }
        // Sockets free themselves on disconnect, and their request buffer goes with them.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });

        QMutexLocker locker(&m_shared->mutex);
        if (m_shared->raw) {
            QPointer<QTcpSocket> guarded(socket);
            // The raw settings are copied under the lock, so a later setRawReply does not change a
            // reply already scheduled.
            const QByteArray bytes = m_shared->rawBytes;
            const bool stayOpen = m_shared->rawStayOpen;
            QTimer::singleShot(m_shared->rawDelayMs, socket, [guarded, bytes, stayOpen] {
                // Raw bytes go in one write after the delay; what the client sent is never read.
                sendPieces(guarded, bytes, 0, 0, 0, stayOpen);
            });
            return;
        }
        // Normal routing starts once request bytes arrive.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
    }

private:
    void readRequest(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // Only the head is parsed; nothing is answered until its blank line has arrived.
        const int headEnd = buffer.indexOf("\r\n\r\n");
        // The answered flag keeps further bytes on the connection, such as a request body, from
        // producing a second reply.
        if (headEnd < 0 || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);

        Request request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        // "GET /x?y HTTP/1.1" gives method "GET" and path "/x?y"; the trailing carriage return was
        // removed by trimmed.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = QString::fromUtf8(requestLine.value(1));
        for (int i = 1; i < lines.size(); ++i) {
            // Headers split at the first colon; lines without one, or starting with one, are
            // skipped.
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.append(
                    {lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        answer(socket, takeResponse(request));
    }

    // Every request is recorded, matched or not, before its response is chosen.
    Response takeResponse(const Request &request)
    {
        QMutexLocker locker(&m_shared->mutex);
        m_shared->requests.append(request);
        // An exact match including the query is tried first, then the path without it: a request
        // for "/a?x=1" uses "/a" unless "/a?x=1" has its own route.
        QString key = request.path;
        if (!m_shared->routes.contains(key))
            key = pathWithoutQuery(request.path);
        const QList<Response> sequence = m_shared->routes.value(key);
        if (sequence.isEmpty())
            return Response::withStatus(404, "not found");
        // The counter advances per key even past the end of the sequence.
        const int index = m_shared->answered[key]++;
        // The last response repeats: with two responses the third and later requests get the
        // second again.
        return sequence.at(qMin(index, sequence.size() - 1));
    }

    void answer(QTcpSocket *socket, const Response &response)
    {
        // A silent response writes nothing and leaves the connection open.
        if (response.silent)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                          reasonPhrase(response.status) + "\r\n";
        head += "Content-Type: " + response.contentType + "\r\n";
        // With no Content-Length the client can only see the end of the body when the connection
        // closes.
        if (response.reportLength && !response.endless)
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        for (const auto &header : response.headers)
            head += header.first + ": " + header.second + "\r\n";
        // Every reply closes the connection, so each request needs a fresh connection.
        head += "Connection: close\r\n\r\n";

        QByteArray body = response.body;
        bool keepOpen = false;
        // stallAfter wins over closeAfter. The header still announces the full length, so the
        // client sees a short body that either hangs or ends early.
        if (response.stallAfter >= 0) {
            body = body.left(int(response.stallAfter));
            keepOpen = true;
        } else if (response.closeAfter >= 0) {
            body = body.left(int(response.closeAfter));
        }
        QPointer<QTcpSocket> guarded(socket);
        // A stepped response waits for releases instead of delayMs, and its head travels with the
        // first piece.
        if (response.stepped && !response.endless) {
            holdPiece(guarded, head, body, 0, response.chunkSize, keepOpen);
            return;
        }
        QTimer::singleShot(response.delayMs, socket, [=] {
            if (!guarded)
                return;
            guarded->write(head);
            if (response.endless) {
                // With no body, endless output repeats 64 KiB of filler.
                sendEndlessly(guarded, body.isEmpty() ? QByteArray(64 * 1024, 'z') : body);
                return;
            }
            // An empty body closes right after the head unless the connection is meant to stall.
            if (body.isEmpty()) {
                if (!keepOpen)
                    guarded->disconnectFromHost();
                return;
            }
            sendPieces(guarded, body, 0, response.chunkSize, response.chunkIntervalMs, keepOpen);
        });
    }

    // Holds the piece of `body` from `offset` (after `head`, when there is
    // one) until a release lets it go; the next piece is held once it went.
    void holdPiece(QPointer<QTcpSocket> socket, QByteArray head, QByteArray body, int offset,
                   int chunkSize, bool keepOpen)
    {
        // A chunk size of 0 holds the whole body as one piece.
        const int size = chunkSize > 0 ? chunkSize : body.size();
        // The closure captures the guarded socket; drain discards the piece if the connection has
        // gone by the time its turn comes.
        m_held.append({socket, [=] {
                           socket->write(head + body.mid(offset, size));
                           const int next = offset + size;
                           if (next < body.size())
                               holdPiece(socket, QByteArray(), body, next, chunkSize, keepOpen);
                           else if (!keepOpen)
                               socket->disconnectFromHost();
                       }});
        // Sends at once if credits are already waiting.
        drain();
    }

    // Sends held pieces in order while credits last, one credit per piece.
    void drain()
    {
        // A sent piece queues the next one through holdPiece, which calls drain again; this guard
        // stops that nested call, and the loop below picks the new piece up instead.
        if (m_draining)
            return;
        m_draining = true;
        // Dead pieces at the front are removed even with no credits, so they never block pieces
        // behind them.
        while (!m_held.isEmpty() && (m_credits > 0 || !m_held.first().socket)) {
            const HeldPiece piece = m_held.takeFirst();
            // A piece for a connection that is gone takes no release.
            if (!piece.socket)
                continue;
            --m_credits;
            piece.send();
        }
        m_draining = false;
        // Published under the lock so that heldPieces on the test thread sees the queue length
        // left after this drain.
        QMutexLocker locker(&m_shared->mutex);
        m_shared->heldPieces = m_held.size();
    }

    // One queued write, tied to its connection so it can be dropped when the connection goes.
    struct HeldPiece
    {
        QPointer<QTcpSocket> socket;
        std::function<void()> send;
    };

    std::shared_ptr<Shared> m_shared;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<HeldPiece> m_held;
    // Releases granted but not yet spent on a piece.
    int m_credits = 0;
    bool m_draining = false;
};

LocalHttpServer::LocalHttpServer(Scheme scheme)
    : m_shared(std::make_shared<Shared>()), m_scheme(scheme)
{
    // Must be known before start, which generates certificates only for HTTPS.
    m_shared->tls = scheme == Scheme::Https;
}

LocalHttpServer::~LocalHttpServer()
{
    if (m_thread) {
        Worker *worker = m_worker;
        // The worker and its sockets belong to the server thread, so they are deleted there while
        // this thread waits, before the thread is stopped.
        QMetaObject::invokeMethod(
            worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
    } else {
        // Without a thread no worker was moved anywhere, so it is deleted here directly.
        delete m_worker;
    }
}

// Returns false with errorString set when the certificates cannot be made or read, or when
// listening fails.
bool LocalHttpServer::start()
{
    // A second call on a running server does nothing and reports success.
    if (m_thread)
        return true;
    if (m_scheme == Scheme::Https) {
        // The folder is kept as a member, so the certificates and caCertificatePath stay valid for
        // the server's lifetime.
        m_certificateFolder = std::make_unique<QTemporaryDir>();
        const QString folder = m_certificateFolder->path();
        if (!m_certificateFolder->isValid() || !makeCertificates(folder, &m_error))
            return false;
        const QList<QSslCertificate> chain =
            QSslCertificate::fromPath(folder + "/server.pem", QSsl::Pem);
        QFile keyFile(folder + "/server.key");
        if (chain.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
            m_error = "cannot read the generated server certificate";
            return false;
        }
        m_shared->certificate = chain.first();
        // The key was generated as EC, so it is loaded as such.
        m_shared->key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
        if (m_shared->key.isNull()) {
            m_error = "cannot read the generated server key";
            return false;
        }
    }

    // The worker is moved before the thread starts, so its slots and timers run on that thread
    // from the start.
    m_worker = new Worker(m_shared);
    m_thread = new QThread;
    m_worker->moveToThread(m_thread);
    m_thread->start();
    bool listening = false;
    Worker *worker = m_worker;
    // listen must run on the worker's own thread; the blocking call makes listening, m_port and
    // m_error safe to read once it returns.
    QMetaObject::invokeMethod(
        worker,
        [&] {
            // Port 0 lets the system choose a free port, which is then read back.
            listening = worker->listen(QHostAddress::LocalHost, 0);
            m_port = worker->serverPort();
            if (!listening)
                m_error = worker->errorString();
        },
        Qt::BlockingQueuedConnection);
    return listening;
}

QString LocalHttpServer::errorString() const
{
    return m_error;
}

quint16 LocalHttpServer::port() const
{
    return m_port;
}

QString LocalHttpServer::baseUrl() const
{
    const QString scheme = m_scheme == Scheme::Https ? "https" : "http";
    return scheme + "://127.0.0.1:" + QString::number(m_port);
}

QString LocalHttpServer::url(const QString &path) const
{
    return baseUrl() + path;
}

void LocalHttpServer::setRoute(const QString &path, const Response &response)
{
    setRoutes(path, {response});
}

void LocalHttpServer::setRoutes(const QString &path, const QList<Response> &responses)
{
    QMutexLocker locker(&m_shared->mutex);
    // Replacing a route also restarts its sequence at the first response.
    m_shared->routes.insert(path, responses);
    m_shared->answered.remove(path);
}

void LocalHttpServer::clearRoutes()
{
    QMutexLocker locker(&m_shared->mutex);
    // Afterwards every path answers 404 until new routes are set.
    m_shared->routes.clear();
    m_shared->answered.clear();
}

void LocalHttpServer::setRawReply(const QByteArray &bytes, int delayMs, bool stayOpen)
{
    QMutexLocker locker(&m_shared->mutex);
    // Applies to connections accepted from now on; earlier ones keep their routed replies.
    m_shared->raw = true;
    m_shared->rawBytes = bytes;
    m_shared->rawDelayMs = delayMs;
    m_shared->rawStayOpen = stayOpen;
}

void LocalHttpServer::release(int pieces)
{
    Worker *worker = m_worker;
    // Does nothing before start or for a count of zero or less.
    if (!m_thread || pieces <= 0)
        return;
    // Blocking, so by the time release returns the worker has drained and heldPieces already
    // reflects the new state.
    QMetaObject::invokeMethod(
        worker, [worker, pieces] { worker->grant(pieces); }, Qt::BlockingQueuedConnection);
}

int LocalHttpServer::heldPieces() const
{
    QMutexLocker locker(&m_shared->mutex);
    return m_shared->heldPieces;
}

// Returns a copy taken under the lock, so the caller may iterate it while the worker keeps
// recording.
QList<LocalHttpServer::Request> LocalHttpServer::requests() const
{
    QMutexLocker locker(&m_shared->mutex);
    return m_shared->requests;
}

int LocalHttpServer::requestCount(const QString &path) const
{
    // Counts by path without query, so "/a?x=1" and "/a" both count toward "/a".
    int count = 0;
    for (const Request &request : requests())
        count += pathWithoutQuery(request.path) == path ? 1 : 0;
    return count;
}

QString LocalHttpServer::caCertificatePath() const
{
    // Empty for a plain HTTP server, which has no certificate folder.
    return m_certificateFolder ? m_certificateFolder->path() + "/ca.pem" : QString();
}

QList<QSslCertificate> LocalHttpServer::caCertificates() const
{
    return m_certificateFolder ? QSslCertificate::fromPath(caCertificatePath(), QSsl::Pem)
                               : QList<QSslCertificate>();
}

void LocalHttpServer::trustInThisProcess() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Changes the process-wide default, so it affects only SSL sockets created afterwards that use
    // the default configuration.
    configuration.addCaCertificates(caCertificates());
    QSslConfiguration::setDefaultConfiguration(configuration);
}

// Binds a free local port and closes it, giving a port on which nothing in this process listens,
// for connection-refused cases.
quint16 LocalHttpServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace TestSupport
