#include "common/QCommonUtils.h"

#include "LocalHttpServer.h"

#include <QDateTime>
#include <QSettings>
#include <QtTest>

using MyQtCustom::QCommonUtils;
using TestSupport::LocalHttpServer;
using Response = TestSupport::LocalHttpServer::Response;
// Lets Response values, and lists of them, be stored in QTest data columns.
Q_DECLARE_METATYPE(TestSupport::LocalHttpServer::Response)

namespace {

// A response marked silent, used as a first answer the Qt fetch never gets, so that the fetch runs
// out of time.
Response silent()
{
    Response response;
    response.silent = true;
    return response;
}

} // namespace

// Page fetches, fire-and-forget requests, the web server setting and network
// time, all against servers on 127.0.0.1 that the tests start.
class tst_CommonUtilsNetwork : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before all the tests.
    void initTestCase()
    {
        QCommonUtils::InitName("Velmorin", "Halcrest");
        // The curl fall-back checks certificates against this bundle only.
        qputenv("CURL_CA_BUNDLE", "/nonexistent-ca-bundle.pem");
    }

    void webServerBaseUrl_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unset") << QVariant() << "https://velmorin.example";
        // An empty setting counts as unset and gives the built-in default.
        QTest::newRow("empty") << QVariant("") << "https://velmorin.example";
        QTest::newRow("configured") << QVariant("http://127.0.0.1:8080") << "http://127.0.0.1:8080";
        // Trailing slashes are trimmed from the configured URL.
        QTest::newRow("trailing slashes")
            << QVariant("https://example.test//") << "https://example.test";
    }

    void webServerBaseUrl()
    {
        QFETCH(QVariant, setting);
        QFETCH(QString, expected);
        {
            // Scoped so the settings are flushed on destruction before GetWebServerBaseUrl reads
            // them.
            QSettings settings("Velmorin", "Halcrest");
            if (setting.isValid())
                settings.setValue("WebServerBaseUrl", setting);
            else
                settings.remove("WebServerBaseUrl");
        }
        QCOMPARE(QCommonUtils::GetWebServerBaseUrl(), expected);
    }

    void systemProxyIsNeverReported()
    {
        QString type = "t", host = "h", port = "p";
        QVERIFY(!QCommonUtils::GetSystemProxyConfig(type, host, port));
        // A false answer also leaves all three output strings untouched.
        QCOMPARE(type + host + port, QString("thp"));
    }

    void fetch_data()
    {
        QTest::addColumn<QList<Response>>("responses");
        QTest::addColumn<QString>("expected");
        // One request means the answer came from Qt alone; two mean the curl fall-back asked
        // again.
        QTest::addColumn<int>("requests"); // two: the curl fall-back ran

        QTest::newRow("success") << QList<Response>{Response::ok("<html>page</html>")}
                                 << "<html>page</html>" << 1;
        QTest::newRow("NUL ends the text")
            << QList<Response>{Response::ok(QByteArray("before\0after", 12))} << "before" << 1;
        QTest::newRow("UTF-8") << QList<Response>{Response::ok("gr\xc3\xbc\xc3\x9f")}
                               << QString::fromUtf8("gr\xc3\xbc\xc3\x9f") << 1;
        QTest::newRow("error status, curl answers")
            << QList<Response>{Response::withStatus(500, "oops"), Response::ok("from curl")}
            << "from curl" << 2;
        QTest::newRow("error status twice gives nothing")
            << QList<Response>{Response::withStatus(404, "not here")} << "" << 2;
        Response cut = Response::ok("0123456789");
        cut.closeAfter = 4;
        // A body cut off after 4 of its 10 bytes is refused, the curl attempt is refused as well,
        // and the result is empty.
        QTest::newRow("cut-off body is not the page") << QList<Response>{cut} << "" << 2;
        // A page over a megabyte is refused however it comes, and not fetched again.
        Response endless = Response::ok(QByteArray(64 * 1024, 'x'));
        endless.endless = true;
        QTest::newRow("endless body") << QList<Response>{endless, Response::ok("from curl")} << ""
                                      << 1;
        Response announced = Response::ok(QByteArray(1024 * 1024 + 1, 'x'));
        announced.stallAfter = 0; // the head alone, then silence
        // The declared length alone exceeds the limit, so the fetch stops at the header and the
        // curl answer is never asked for.
        QTest::newRow("a length over a megabyte")
            << QList<Response>{announced, Response::ok("from curl")} << "" << 1;
        Response unsized = Response::ok(QByteArray(1024 * 1024 + 1, 'x'));
        unsized.reportLength = false;
        // The whole body, then the connection held open: only the refusal can
        // end the fetch (a server that closed it could see Qt send the GET again).
        unsized.stallAfter = unsized.body.size();
        QTest::newRow("a byte over a megabyte without a length")
            << QList<Response>{unsized, Response::ok("from curl")} << "" << 1;
        const QByteArray full(1024 * 1024, 'y');
        // 1024 * 1024 = 1048576 bytes passes, while one more byte is refused: the limit is
        // inclusive.
        QTest::newRow("exactly a megabyte") << QList<Response>{Response::ok(full)}
                                            << QString::fromLatin1(full) << 1;
    }

    void fetch()
    {
        QFETCH(QList<Response>, responses);
        QFETCH(QString, expected);
        QFETCH(int, requests);
        LocalHttpServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        server.setRoutes("/page", responses);

        QCOMPARE(QCommonUtils::MyGetHtmlData(server.url("/page"), true), expected);
        QCOMPARE(server.requestCount("/page"), requests);
    }

    void fetchDoesNotFollowRedirects()
    {
        LocalHttpServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        server.setRoute("/old", Response::redirect(server.url("/new")));
        server.setRoute("/new", Response::ok("moved page"));

        // Only the first address is fetched; the redirect target is never requested.
        QVERIFY(!QCommonUtils::MyGetHtmlData(server.url("/old"), false).contains("moved page"));
        QCOMPARE(server.requestCount("/new"), 0);
    }

    void plainFetchTimesOutWithoutCurl()
    {
        LocalHttpServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // The page never comes while the fetch waits: only the wait given can
        // have ended the fetch. Had curl been asked, it would have brought the
        // second answer.
        Response held = Response::ok("too late");
        // A stepped response holds the page back until the wait is over.
        held.stepped = true;
        server.setRoutes("/slow", {held, Response::ok("from curl")});

        QTest::ignoreMessage(
            QtDebugMsg, qPrintable("page not received within 1000 ms: " + server.url("/slow")));
        // The third argument is the wait in milliseconds, as the debug message shows.
        QCOMPARE(QCommonUtils::MyGetHtmlData(server.url("/slow"), false, 1000), QString());
    }

    void fetchKeepsUserInterfaceAlive()
    {
        LocalHttpServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        Response slow = Response::ok("done");
        slow.delayMs = 300;
        server.setRoute("/page", slow);
        // Queued before the fetch, run while it waits.
        bool ranDuringFetch = false;
        // A zero-delay timer runs only when the event loop turns, so ranDuringFetch shows the
        // fetch spins the loop while it waits; the 300 ms delay gives it time.
        QTimer::singleShot(0, [&ranDuringFetch] { ranDuringFetch = true; });
        QCOMPARE(QCommonUtils::MyGetHtmlData(server.url("/page"), false), QString("done"));
        QVERIFY(ranDuringFetch);
    }

    void secureFetchWithTrustedAuthority()
    {
        LocalHttpServer server(LocalHttpServer::Scheme::Https);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // Makes this server's certificate authority trusted by Qt in this process only.
        server.trustInThisProcess();
        server.setRoute("/page", Response::ok("secure page"));
        // ignoreMessage fails the test if this debug line is not printed, so the exact text must
        // match.
        QTest::ignoreMessage(QtDebugMsg, " QSslSocket::supportsSsl true \n");
        QCOMPARE(QCommonUtils::MyGetHtmlData(server.url("/page"), false), QString("secure page"));
    }

    void secureFetchWithUnknownAuthorityFails()
    {
        LocalHttpServer server(LocalHttpServer::Scheme::Https);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        server.setRoute("/page", Response::ok("must not be read"));
        QTest::ignoreMessage(QtDebugMsg, " QSslSocket::supportsSsl true \n");
        QCOMPARE(QCommonUtils::MyGetHtmlData(server.url("/page"), false), QString());
        // Neither Qt nor the curl fall-back got as far as sending the request.
        QCOMPARE(server.requestCount("/page"), 0);
    }

    void secureTimeOutFallsBackToCurl()
    {
        LocalHttpServer server(LocalHttpServer::Scheme::Https);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        server.trustInThisProcess();
        // Lets curl verify this server's certificate. It is put back before the checks, so a
        // failing QCOMPARE cannot leave it set.
        qputenv("CURL_CA_BUNDLE", QFile::encodeName(server.caCertificatePath()));
        server.setRoutes("/page", {silent(), Response::ok("from curl")});

        QTest::ignoreMessage(QtDebugMsg, " QSslSocket::supportsSsl true \n");
        const QString page = QCommonUtils::MyGetHtmlData(server.url("/page"), false);
        qputenv("CURL_CA_BUNDLE", "/nonexistent-ca-bundle.pem");
        QCOMPARE(page, QString("from curl"));
        // The silent first answer went to Qt; the second request was curl's.
        QCOMPARE(server.requestCount("/page"), 2);
    }

    void curlDirectly_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("page") << "/page"
                              << "curl page";
        // No route is set for /missing, so curl gets no page and the result is empty.
        QTest::newRow("missing page") << "/missing"
                                      << "";
    }

    void curlDirectly()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        LocalHttpServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        server.setRoute("/page", Response::ok("curl page"));
        QCOMPARE(QCommonUtils::MyGetHtmlDataByCurl(server.url(path)), expected);
    }

    void curlRefusesOtherSchemesAndOptions()
    {
        QTemporaryDir scratch;
        QFile file(scratch.filePath("local.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("local secret");
        file.close();
        QCOMPARE(QCommonUtils::MyGetHtmlDataByCurl("file://" + file.fileName()), QString());
        QCOMPARE(QCommonUtils::MyGetHtmlDataByCurl("--version"), QString());
    }

    void curlStalledTransferIsKilled()
    {
        LocalHttpServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        Response stalled = Response::ok("partial page body");
        // The server sends the header and 7 bytes of the body, then holds the connection; the
        // partial body must not come back as a page.
        stalled.stallAfter = 7;
        server.setRoute("/page", stalled);
        // The server never ends the transfer: only the kill can end the call.
        QCOMPARE(QCommonUtils::MyGetHtmlDataByCurl(server.url("/page"), 1000), QString());
    }

    void send_data()
    {
        QTest::addColumn<QString>("prefix"); // "": the server's own base URL
        QTest::addColumn<int>("requests");
        QTest::newRow("http") << "" << 1;
        // Only the lower-case http scheme is sent; an upper-case scheme is refused and the route
        // is never hit.
        QTest::newRow("upper-case scheme") << "HTTP://127.0.0.1:%1" << 0;
        QTest::newRow("other scheme") << "ftp://127.0.0.1:%1" << 0;
    }

    void send()
    {
        QFETCH(QString, prefix);
        QFETCH(int, requests);
        LocalHttpServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        server.setRoute("/ping", Response::ok("pong"));
        // A non-empty prefix has its %1 filled with the server's port.
        const QString base = prefix.isEmpty() ? server.baseUrl() : prefix.arg(server.port());

        QCommonUtils::MySendHtmlData(base + "/ping?x=1");
        // An empty URL must simply do nothing.
        QCommonUtils::MySendHtmlData(QString());
        // The call returns once the request has completed.
        QCOMPARE(server.requestCount("/ping"), requests);
    }

    // ---- Network time -------------------------------------------------------------

    void networkTime_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        // A daytime line holds a two-digit year, date and time: 25-03-09 07:05:00 becomes
        // 2025-03-09 07:05:00. The leading newline is skipped.
        QTest::newRow("daytime line")
            << QByteArray("\n60743 25-03-09 07:05:00 50 0 0 522.1 UTC(NIST) * \n")
            << "2025-03-09 07:05:00";
        QTest::newRow("NUL ends the line")
            << QByteArray("60743 25-12-31 23:59:59 00 0 0 0.0 UTC(NIST) *\0junk", 52)
            << "2025-12-31 23:59:59";
        QTest::newRow("other layout") << QByteArray("Sun Mar  9 07:05:00 2025\r\n") << "";
        // February 30 does not exist, so the line is refused.
        QTest::newRow("impossible date") << QByteArray("1 25-02-30 07:05:00 x\n") << "";
        QTest::newRow("nothing") << QByteArray() << "";
    }

    void networkTime()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        LocalHttpServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        server.setRawReply(reply);
        QCOMPARE(QCommonUtils::GetCurrentNetDateTime_UTC(
                     {"127.0.0.1:" + QString::number(server.port())}),
                 expected);
    }

    void networkTimeTriesServersInOrder()
    {
        LocalHttpServer bad, good, unused;
        QVERIFY(bad.start() && good.start() && unused.start());
        bad.setRawReply("not a daytime answer\n");
        good.setRawReply("60743 25-03-09 07:05:00 50 0 0 522.1 UTC(NIST) *\n");
        unused.setRawReply("60743 24-01-01 00:00:00 50 0 0 522.1 UTC(NIST) *\n");
        const QStringList servers{"127.0.0.1:" + QString::number(LocalHttpServer::closedPort()),
                                  "127.0.0.1:" + QString::number(bad.port()),
                                  "127.0.0.1:" + QString::number(good.port()),
                                  "127.0.0.1:" + QString::number(unused.port())};
        // The closed port and the bad reply are skipped, and the answer comes from the third
        // server. The fourth is never used, since its year would differ.
        QCOMPARE(QCommonUtils::GetCurrentNetDateTime_UTC(servers), QString("2025-03-09 07:05:00"));
        // The locale variant converts the same UTC time to local time with the same layout.
        const QString local = QDateTime(QDate(2025, 3, 9), QTime(7, 5), Qt::UTC)
                                  .toLocalTime()
                                  .toString("yyyy-MM-dd hh:mm:ss");
        QCOMPARE(QCommonUtils::GetCurrentNetDateTime_Locale(servers), local);
    }

    void networkTimeWithoutAnswer()
    {
        LocalHttpServer mute;
        QVERIFY(mute.start());
        mute.setRawReply(QByteArray(), 0, true);
        const QString closed = "127.0.0.1:" + QString::number(LocalHttpServer::closedPort());
        // A closed port, a server that stays mute and a closed port again give no time and no
        // error.
        const QStringList servers{closed, "127.0.0.1:" + QString::number(mute.port()), closed};
        QCOMPARE(QCommonUtils::GetCurrentNetDateTime_UTC(servers), QString());
        QCOMPARE(QCommonUtils::GetCurrentNetDateTime_Locale({closed}), QString());
    }

    void networkTimeWaitsForALateAnswer()
    {
        LocalHttpServer late;
        QVERIFY(late.start());
        // The reply comes after 300 ms and is still accepted.
        late.setRawReply("60743 25-03-09 07:05:00 50 0 0 522.1 UTC(NIST) *\n", 300);
        QCOMPARE(
            QCommonUtils::GetCurrentNetDateTime_UTC({"127.0.0.1:" + QString::number(late.port())}),
            QString("2025-03-09 07:05:00"));
    }

    void networkTimeRefusesPortsAbove65535()
    {
        LocalHttpServer server;
        QVERIFY(server.start());
        server.setRawReply("60743 25-03-09 07:05:00 50 0 0 522.1 UTC(NIST) *\n");
        // Cut to 16 bits, this port would reach the server above.
        const QString wrapped = "127.0.0.1:" + QString::number(server.port() + 65536);
        QTest::ignoreMessage(QtWarningMsg, qPrintable("daytime server refused: " + wrapped));
        QCOMPARE(QCommonUtils::GetCurrentNetDateTime_UTC({wrapped}), QString());
    }

    // The default list holds exactly three servers.
    void defaultServersAreFixed() { QCOMPARE(QCommonUtils::DefaultDaytimeServers().size(), 3); }
};

QTEST_GUILESS_MAIN(tst_CommonUtilsNetwork)
#include "tst_commonutils_network.moc"
