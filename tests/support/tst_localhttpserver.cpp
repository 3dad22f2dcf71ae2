/*
 * Exercises LocalHttpServer through real clients. get() drives a QNetworkAccessManager request to
 * its end and copies out what the tests compare, while a few tests open a QTcpSocket to see the
 * exact bytes on the wire. Each test starts its own server, installs responses by path, makes
 * requests, then reads back the server's record of them, its held pieces or its certificate file.
 */
#include "LocalHttpServer.h"
#include "TestSupport.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

using TestSupport::LocalHttpServer;
using Response = LocalHttpServer::Response;

namespace {

// The zero status and NoError defaults remain wherever the reply never got that far.
struct Fetched
{
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray location;
};

// Blocks in a local event loop until the reply finishes or kHangLimitMs passes, whichever comes
// first; a timed-out reply is read as it stands. The reply is deleted before the manager that made
// it goes out of scope.
Fetched get(const QString &url)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(TestSupport::kHangLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    Fetched fetched;
    fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    fetched.body = reply->readAll();
    fetched.error = reply->error();
    fetched.location = reply->rawHeader("Location");
    delete reply;
    return fetched;
}

} // namespace

// The test server that the network tests rely on: routes, sequences, raw
// replies and TLS with a trusted and an untrusted authority.
class TestLocalHttpServer : public QObject
{
    Q_OBJECT

private slots:
    void answersRoutesAndRecordsRequests()
    {
        LocalHttpServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // The explicit size of 6 keeps the bytes after the embedded NUL, which a plain literal
        // would cut off.
        server.setRoute("/a.txt", Response::ok(QByteArray("he\0llo", 6)));
        server.setRoute("/old", Response::redirect("/a.txt", 301));

        // The query string does not change routing, and the recorded request keeps it, as checked
        // below.
        const Fetched body = get(server.url("/a.txt?x=1"));
        QCOMPARE(body.status, 200);
        QCOMPARE(body.body, QByteArray("he\0llo", 6));

        const Fetched missing = get(server.url("/nothing"));
        QCOMPARE(missing.status, 404);
        // An unset path gives 404, which the client reports as ContentNotFoundError.
        QCOMPARE(missing.error, QNetworkReply::ContentNotFoundError);

        const Fetched moved = get(server.url("/old"));
        QCOMPARE(moved.status, 301);
        QCOMPARE(moved.location, QByteArray("/a.txt"));

        // The count of 1 shows that requests are counted by path without the query. It also shows
        // the 301 from /old caused no second fetch of /a.txt.
        QCOMPARE(server.requestCount("/a.txt"), 1);
        QCOMPARE(server.requests().first().path, QString("/a.txt?x=1"));
        QCOMPARE(server.requests().first().method, QByteArray("GET"));
    }

    void sequencesRepeatTheirLastResponse()
    {
        LocalHttpServer server;
        QVERIFY(server.start());
        // The first response is used once; the last one answers every later request.
        server.setRoutes("/s", {Response::withStatus(503), Response::ok("second")});
        QCOMPARE(get(server.url("/s")).status, 503);
        QCOMPARE(get(server.url("/s")).body, QByteArray("second"));
        QCOMPARE(get(server.url("/s")).body, QByteArray("second"));
    }

    void closeAfterTruncatesTheBody()
    {
        LocalHttpServer server;
        QVERIFY(server.start());
        Response response = Response::ok(QByteArray(1000, 'x'));
        // The connection closes after 10 bytes, far short of the 1000-byte body, so the client
        // sees an error.
        response.closeAfter = 10;
        server.setRoute("/cut", response);
        QVERIFY(get(server.url("/cut")).error != QNetworkReply::NoError);
    }

    void endlessBodyGoesOnUntilTheClientLeaves()
    {
        LocalHttpServer server;
        QVERIFY(server.start());
        Response response = Response::ok("0123456789");
        // The body repeats without end and without a Content-Length header.
        response.endless = true;
        server.setRoute("/endless", response);
        server.setRoute("/after", Response::ok("still here"));

        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(server.url("/endless"))));
        QByteArray received;
        // Aborts past 3 MiB (3 × 1024 × 1024 = 3,145,728 bytes), so only the client ends the
        // transfer; the finished state is then polled.
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
            received += reply->readAll();
            if (received.size() > 3 * 1024 * 1024)
                reply->abort();
        });
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), TestSupport::kHangLimitMs);
        QVERIFY(received.size() > 3 * 1024 * 1024);
        // The body starts over after each copy, so the first 20 bytes are two copies of it.
        QVERIFY(received.startsWith("01234567890123456789"));
        QVERIFY(!reply->hasRawHeader("Content-Length"));
        delete reply;
        // The server survives the client's abort and answers the next request.
        QCOMPARE(get(server.url("/after")).body, QByteArray("still here"));
    }

    // A stepped answer sends nothing until released, then one piece a release;
    // a release given before the request lets its piece go at once.
    void steppedAnswerGoesPieceByPiece()
    {
        LocalHttpServer server;
        QVERIFY(server.start());
        Response response = Response::ok("abcdefghij");
        // Chunk size 4 cuts the 10-byte body into three pieces: abcd, efgh and ij.
        response.chunkSize = 4;
        response.stepped = true;
        server.setRoute("/stepped", response);

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(TestSupport::kHangLimitMs));
        // A raw socket shows whether any byte, headers included, leaves before a release.
        socket.write("GET /stepped HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QTRY_COMPARE(server.heldPieces(), 1);
        QCOMPARE(socket.bytesAvailable(), qint64(0));

        server.release();
        QByteArray received;
        while (!received.endsWith("\r\n\r\nabcd") &&
               socket.waitForReadyRead(TestSupport::kHangLimitMs))
            received += socket.readAll();
        QVERIFY2(received.startsWith("HTTP/1.1 200 OK\r\n"), received.constData());
        QVERIFY2(received.endsWith("\r\n\r\nabcd"), received.constData());
        // After one release the next piece, efgh, is held.
        QCOMPARE(server.heldPieces(), 1);

        server.release(5); // more than are left
        // Reads until the server closes the socket or nothing comes within the hang limit.
        while (socket.state() == QAbstractSocket::ConnectedState &&
               socket.waitForReadyRead(TestSupport::kHangLimitMs))
            received += socket.readAll();
        // Picks up bytes that arrived together with the close.
        received += socket.readAll();
        QVERIFY2(received.endsWith("\r\n\r\nabcdefghij"), received.constData());
        QCOMPARE(server.heldPieces(), 0);

        // Three releases are left over from the five.
        response.chunkSize = 0;
        // The route is still stepped, so this get() completes only because the releases were
        // already given.
        server.setRoute("/whole", response);
        QCOMPARE(get(server.url("/whole")).body, QByteArray("abcdefghij"));
    }

    void rawReplyIsSentOnConnect()
    {
        LocalHttpServer server;
        QVERIFY(server.start());
        // These bytes go out as soon as a client connects, before it writes any request.
        server.setRawReply("line\n");
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(TestSupport::kHangLimitMs));
        QVERIFY(socket.waitForReadyRead(TestSupport::kHangLimitMs));
        QCOMPARE(socket.readAll(), QByteArray("line\n"));
    }

    void httpsNeedsTheTrustedAuthority()
    {
        // Each server has its own authority. trustInThisProcess installs only the trusted one's,
        // so the stranger's handshake fails and gives no body.
        LocalHttpServer trusted(LocalHttpServer::Scheme::Https);
        LocalHttpServer stranger(LocalHttpServer::Scheme::Https);
        QVERIFY2(trusted.start(), qPrintable(trusted.errorString()));
        QVERIFY2(stranger.start(), qPrintable(stranger.errorString()));
        QVERIFY(QFile::exists(trusted.caCertificatePath()));
        trusted.trustInThisProcess();
        trusted.setRoute("/t", Response::ok("secret"));
        stranger.setRoute("/t", Response::ok("secret"));

        QCOMPARE(trusted.url("/t").left(8), QString("https://"));
        const Fetched good = get(trusted.url("/t"));
        QCOMPARE(good.error, QNetworkReply::NoError);
        QCOMPARE(good.body, QByteArray("secret"));

        const Fetched bad = get(stranger.url("/t"));
        QCOMPARE(bad.error, QNetworkReply::SslHandshakeFailedError);
        QVERIFY(bad.body.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLocalHttpServer)
#include "tst_localhttpserver.moc"
