#include "common/FileDownloadObj.h"

#include "LocalHttpServer.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using MyQtCustom::DownloadRateWatch;
using MyQtCustom::FileDownloadObj;
using TestSupport::LocalHttpServer;
using Response = TestSupport::LocalHttpServer::Response;
Q_DECLARE_METATYPE(TestSupport::LocalHttpServer::Response)

namespace {

QByteArray body(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 31 + 7) & 0xFF);
    return data;
}

QString md5(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Whether the downloader is idle: every attempt's network objects are gone,
// so no further signal can come.
bool settles(const FileDownloadObj &downloader)
{
    return QTest::qWaitFor(
        [&] { return downloader.findChildren<QNetworkAccessManager *>().isEmpty(); },
        TestSupport::kHangLimitMs);
}

// A clock the test moves by hand. The downloader reads it only to stamp an
// arrival or to look at its times, so a read after a move, with nothing
// arriving, is a look at the new time.
class HandClock
{
public:
    DownloadRateWatch::Clock function()
    {
        return [this] {
            ++m_reads;
            return m_now;
        };
    }
    qint64 now() const { return m_now; }
    void move(qint64 ms) { m_now += ms; }
    // Moves on by `ms` and waits until the downloader has looked.
    bool advance(qint64 ms)
    {
        move(ms);
        const int before = m_reads;
        return QTest::qWaitFor([&] { return m_reads > before; }, TestSupport::kHangLimitMs);
    }

private:
    qint64 m_now = 0;
    int m_reads = 0;
};

// A timer that looks at its time only every few minutes: the other one decides.
constexpr int kNeverLooksMs = 3600000;

// The byte-count form of the overloaded progress signal.
const char *const kByteProgress = SIGNAL(updateprogress(qint64, qint64));
const char *const kPermyriadProgress = SIGNAL(updateprogress(int));

} // namespace

// One URL into one file against a server on 127.0.0.1.
class tst_FileDownloadObj : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir *m_scratch = nullptr;
    LocalHttpServer *m_server = nullptr;

    QString target() const { return m_scratch->filePath("download.bin"); }
    QString temporary() const { return target() + ".tmp"; }

    // Runs one download to its end; returns the `finished` arguments seen.
    QList<bool> run(FileDownloadObj &downloader, const QString &url, const QString &md5Text,
                    int timeoutMs = 60000)
    {
        QSignalSpy finished(&downloader, &FileDownloadObj::finished);
        if (!downloader.startDownload(url, target(), md5Text))
            return {};
        finished.wait(timeoutMs);
        if (!settles(downloader))
            return {};
        QList<bool> results;
        for (const QList<QVariant> &arguments : finished)
            results.append(arguments.at(0).toBool());
        return results;
    }

private slots:
    void init()
    {
        m_scratch = new QTemporaryDir;
        QVERIFY(m_scratch->isValid());
        m_server = new LocalHttpServer;
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    }

    void cleanup()
    {
        delete m_server;
        delete m_scratch;
    }

    void outcome_data()
    {
        QTest::addColumn<QList<Response>>("responses");
        QTest::addColumn<QString>("expectedMd5");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("requests");

        const QByteArray data = body(50000);
        QTest::newRow("success") << QList<Response>{Response::ok(data)} << QString() << true << 1;
        QTest::newRow("MD5 match, any letter case")
            << QList<Response>{Response::ok(data)} << md5(data).toUpper() << true << 1;
        // Another digest would come again: the same package is not fetched twice.
        QTest::newRow("MD5 mismatch")
            << QList<Response>{Response::ok(data)} << md5("something else") << false << 1;
        QTest::newRow("not found")
            << QList<Response>{Response::withStatus(404, "missing")} << QString() << false << 4;
        QTest::newRow("redirect") << QList<Response>{Response::redirect("/elsewhere")} << QString()
                                  << false << 4;
        Response cut = Response::ok(data);
        cut.closeAfter = 1000;
        QTest::newRow("connection closed early") << QList<Response>{cut} << QString() << false << 4;
        QTest::newRow("recovers on a retry")
            << QList<Response>{Response::withStatus(503), Response::withStatus(500),
                               Response::ok(data)}
            << md5(data) << true << 3;
    }

    void outcome()
    {
        QFETCH(QList<Response>, responses);
        QFETCH(QString, expectedMd5);
        QFETCH(bool, ok);
        QFETCH(int, requests);
        m_server->setRoutes("/file.bin", responses);
        m_server->setRoute("/elsewhere", Response::ok("redirect target"));
        writeFile(target(), "the old file");

        FileDownloadObj downloader;
        QCOMPARE(run(downloader, m_server->url("/file.bin"), expectedMd5), QList<bool>{ok});

        QCOMPARE(m_server->requestCount("/file.bin"), requests);
        QCOMPARE(m_server->requestCount("/elsewhere"), 0);
        QCOMPARE(readFile(target()), ok ? body(50000) : QByteArray("the old file"));
        QVERIFY(!QFileInfo::exists(temporary()));
    }

    void sizeLimit_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<bool>("ok");
        const qint64 limit = 256 * 1024;

        Response endless = Response::ok(body(50000));
        endless.endless = true;
        QTest::newRow("endless body without a length") << endless << false;
        Response announced = Response::ok(body(int(limit) + 1));
        announced.stallAfter = 0; // the head alone, then silence
        QTest::newRow("a length over the limit, then silence") << announced << false;
        // The connection stays open: a server that closed it at once could see
        // the request twice, as Qt sends a GET again on a new connection when
        // the first one closes before it has read any of the answer.
        Response huge = Response::ok("short");
        huge.reportLength = false;
        huge.headers << qMakePair(QByteArray("Content-Length"), QByteArray("1000000000000000"));
        huge.stallAfter = 5;
        QTest::newRow("a length of 10^15 and a short body") << huge << false;
        Response unsized = Response::ok(body(int(limit) + 1));
        unsized.reportLength = false;
        unsized.stallAfter = unsized.body.size(); // held open, as above
        QTest::newRow("a byte over the limit without a length") << unsized << false;
        QTest::newRow("exactly the limit") << Response::ok(body(int(limit))) << true;
    }

    // However the length or the body shows that a download is too large, it
    // ends at once, without another attempt, and leaves no file behind.
    void sizeLimit()
    {
        QFETCH(Response, response);
        QFETCH(bool, ok);
        const qint64 limit = 256 * 1024;
        m_server->setRoute("/file.bin", response);
        writeFile(target(), "the old file");

        FileDownloadObj downloader;
        downloader.setSizeLimit(limit);
        // Only the limit can end a transfer that keeps sending or stalls.
        downloader.setNoResponseTimeout(600000);
        if (!ok)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused: larger than 262144"));
        QCOMPARE(run(downloader, m_server->url("/file.bin"), QString()), QList<bool>{ok});
        QCOMPARE(m_server->requestCount("/file.bin"), 1);
        QCOMPARE(readFile(target()), ok ? body(int(limit)) : QByteArray("the old file"));
        QVERIFY(!QFileInfo::exists(temporary()));
    }

    void contentCheckDecidesBeforeTheFileIsReplaced_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }

    void contentCheckDecidesBeforeTheFileIsReplaced()
    {
        QFETCH(bool, accepted);
        m_server->setRoute("/file.bin", Response::ok(body(3000)));
        writeFile(target(), "the old file");
        FileDownloadObj downloader;
        QByteArray checked;
        downloader.setContentCheck([&](const QString &file) {
            checked = readFile(file);
            return accepted;
        });
        QCOMPARE(run(downloader, m_server->url("/file.bin"), QString()), QList<bool>{accepted});
        QCOMPARE(checked, body(3000));
        // A refused file would come again: it is fetched once.
        QCOMPARE(m_server->requestCount("/file.bin"), 1);
        QCOMPARE(readFile(target()), accepted ? body(3000) : QByteArray("the old file"));
        QVERIFY(!QFileInfo::exists(temporary()));
    }

    void failedDownloadCreatesNoFile()
    {
        FileDownloadObj downloader;
        QCOMPARE(run(downloader, m_server->url("/nothing-here"), QString()), QList<bool>{false});
        QCOMPARE(QDir(m_scratch->path()).entryList(QDir::Files), QStringList());
    }

    void bodyWithNulBytesIsKeptWhole()
    {
        const QByteArray data("head\0middle\0tail", 16);
        m_server->setRoute("/file.bin", Response::ok(data));
        FileDownloadObj downloader;
        QCOMPARE(run(downloader, m_server->url("/file.bin"), md5(data)), QList<bool>{true});
        QCOMPARE(readFile(target()), data);
    }

    void progressSignals()
    {
        Response stepped = Response::ok(body(40000));
        stepped.chunkSize = 10;
        stepped.stepped = true;
        m_server->setRoute("/file.bin", stepped);

        FileDownloadObj downloader;
        QSignalSpy permyriad(&downloader, kPermyriadProgress);
        QSignalSpy bytes(&downloader, kByteProgress);
        QSignalSpy finished(&downloader, &FileDownloadObj::finished);
        QVERIFY(downloader.startDownload(m_server->url("/file.bin"), target(), QString()));
        // Qt reports progress at most every 100 ms: the pieces go one at a
        // time, each once the last has arrived, until two reports have come.
        int piece = 0;
        while (bytes.size() < 2 && piece < 3999) {
            m_server->release();
            ++piece;
            QVERIFY(QTest::qWaitFor([&] { return downloader.receivedBytes() == piece * 10; },
                                    TestSupport::kHangLimitMs));
        }
        m_server->release(4000 - piece);
        QVERIFY(finished.wait(TestSupport::kHangLimitMs));
        QCOMPARE(finished.first().first().toBool(), true);

        QVERIFY2(permyriad.size() >= 2, qPrintable(QString::number(permyriad.size())));
        QCOMPARE(bytes.size(), permyriad.size());
        int previous = -1;
        for (int i = 0; i < bytes.size(); ++i) {
            const qint64 received = bytes.at(i).at(0).toLongLong();
            const qint64 total = bytes.at(i).at(1).toLongLong();
            const int value = permyriad.at(i).at(0).toInt();
            QCOMPARE(total, qint64(40000));
            QVERIFY(received > 0 && received < total);
            QCOMPARE(value, int(received * 10000 / total));
            QVERIFY(value > previous && value <= 9999);
            previous = value;
        }
    }

    void unknownLengthGivesNoProgress()
    {
        Response unsized = Response::ok(body(30000));
        unsized.reportLength = false;
        unsized.chunkSize = 3000;
        unsized.chunkIntervalMs = 10;
        m_server->setRoute("/file.bin", unsized);

        FileDownloadObj downloader;
        QSignalSpy permyriad(&downloader, kPermyriadProgress);
        QSignalSpy bytes(&downloader, kByteProgress);
        QCOMPARE(run(downloader, m_server->url("/file.bin"), QString()), QList<bool>{true});
        QCOMPARE(permyriad.size(), 0);
        QCOMPARE(bytes.size(), 0);
        QCOMPARE(readFile(target()), body(30000));
    }

    void noResponseGivesUpWithoutRetry_data()
    {
        QTest::addColumn<Response>("response");
        Response silent;
        silent.silent = true;
        QTest::newRow("nothing at all") << silent;
        Response stalled = Response::ok(body(20000));
        stalled.stallAfter = 5000;
        QTest::newRow("stall after the first bytes") << stalled;
    }

    void noResponseGivesUpWithoutRetry()
    {
        QFETCH(Response, response);
        m_server->setRoute("/file.bin", response);
        writeFile(target(), "the old file");

        FileDownloadObj downloader;
        downloader.setNoResponseTimeout(1500);
        // The server never finishes: only the no-response limit can end it.
        QCOMPARE(run(downloader, m_server->url("/file.bin"), QString()), QList<bool>{false});
        QCOMPARE(m_server->requestCount("/file.bin"), 1);
        QCOMPARE(readFile(target()), QByteArray("the old file"));
        QVERIFY(!QFileInfo::exists(temporary()));
    }

    // Each arrival starts the quiet time again: pieces 200 ms apart against a
    // limit of 300 ms, 1.4 s in all, are never given up.
    void slowSteadyTransferIsNotTimedOut()
    {
        Response slow = Response::ok(body(8000));
        slow.chunkSize = 1000;
        slow.stepped = true;
        m_server->setRoute("/file.bin", slow);

        FileDownloadObj downloader;
        HandClock clock;
        downloader.setClock(clock.function());
        downloader.setNoResponseTimeout(300);
        downloader.setSlowTransferWindow(kNeverLooksMs);
        QSignalSpy finished(&downloader, &FileDownloadObj::finished);
        QVERIFY(downloader.startDownload(m_server->url("/file.bin"), target(), QString()));
        for (int piece = 1; piece < 8; ++piece) {
            m_server->release();
            QTRY_COMPARE(downloader.receivedBytes(), qint64(piece * 1000));
            QVERIFY(clock.advance(200));
            QVERIFY2(finished.isEmpty(), qPrintable(QString("given up after piece %1").arg(piece)));
        }
        m_server->release();
        QVERIFY(finished.wait(TestSupport::kHangLimitMs));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(readFile(target()), body(8000));
    }

    // A server that keeps sending a byte now and then is never quiet long
    // enough for the no-response time; under the least rate for a whole
    // window, the download is given up all the same, and the log says why.
    void tricklingTransferIsGivenUp()
    {
        Response trickle = Response::ok(body(4000));
        trickle.chunkSize = 1;
        trickle.stepped = true;
        m_server->setRoute("/file.bin", trickle);
        writeFile(target(), "the old file");

        FileDownloadObj downloader;
        HandClock clock;
        downloader.setClock(clock.function());
        downloader.setNoResponseTimeout(kNeverLooksMs);
        downloader.setSlowTransferWindow(1500);
        const TestSupport::WarningCollector log;
        QSignalSpy finished(&downloader, &FileDownloadObj::finished);
        QVERIFY(downloader.startDownload(m_server->url("/file.bin"), target(), QString()));
        // A byte every 100 ms: the window opens with the first one.
        for (int piece = 1; piece <= 15; ++piece) {
            QVERIFY2(finished.isEmpty(), qPrintable(QString("given up at %1 ms").arg(clock.now())));
            m_server->release();
            QTRY_COMPARE(downloader.receivedBytes(), qint64(piece));
            QVERIFY(clock.advance(100));
        }
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(settles(downloader));
        QCOMPARE(finished.size(), 1);
        QVERIFY2(TestSupport::anyHoldsAll(log.warnings(),
                                          {"Download of", m_server->url("/file.bin"),
                                           "given up: it stayed under 1 KiB/s for 1.5 s"}),
                 qPrintable(log.warnings().join('\n')));
        QCOMPARE(m_server->requestCount("/file.bin"), 1);
        QCOMPARE(readFile(target()), QByteArray("the old file"));
        QVERIFY(!QFileInfo::exists(temporary()));
    }

    void transferAboveTheLeastRateGoesOn_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("from the start") << 0;
        // Until the first byte only the no-response time counts.
        QTest::newRow("after a wait far longer than the window") << 10000;
    }

    void transferAboveTheLeastRateGoesOn()
    {
        QFETCH(int, delayMs);
        // About 40 KiB a second for some three seconds: twice the window.
        Response steady = Response::ok(body(120000));
        steady.chunkSize = 4000;
        steady.stepped = true;
        m_server->setRoute("/file.bin", steady);

        FileDownloadObj downloader;
        HandClock clock;
        downloader.setClock(clock.function());
        downloader.setNoResponseTimeout(kNeverLooksMs);
        downloader.setSlowTransferWindow(1500);
        QSignalSpy finished(&downloader, &FileDownloadObj::finished);
        QVERIFY(downloader.startDownload(m_server->url("/file.bin"), target(), QString()));
        QTRY_COMPARE(m_server->heldPieces(), 1);
        clock.move(delayMs); // nothing has arrived: nothing looks at the time yet
        for (int piece = 1; piece < 30; ++piece) {
            m_server->release();
            QTRY_COMPARE(downloader.receivedBytes(), qint64(piece * 4000));
            QVERIFY(clock.advance(100));
            QVERIFY2(finished.isEmpty(), qPrintable(QString("given up at %1 ms").arg(clock.now())));
        }
        m_server->release();
        QVERIFY(finished.wait(TestSupport::kHangLimitMs));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(readFile(target()), body(120000));
    }

    void stopEndsTheDownload()
    {
        Response slow = Response::ok(body(100000));
        slow.chunkSize = 1000;
        slow.stepped = true;
        m_server->setRoute("/file.bin", slow);
        writeFile(target(), "the old file");

        FileDownloadObj downloader;
        QSignalSpy finished(&downloader, &FileDownloadObj::finished);
        QVERIFY(downloader.startDownload(m_server->url("/file.bin"), target(), QString()));
        m_server->release();
        QTRY_COMPARE(downloader.receivedBytes(), qint64(1000));
        downloader.stopDownload();
        QTRY_COMPARE(finished.size(), 1);
        // The rest of the body can come now: nobody takes it.
        m_server->release(99);
        QVERIFY(settles(downloader));

        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(m_server->requestCount("/file.bin"), 1);
        QCOMPARE(readFile(target()), QByteArray("the old file"));
        QVERIFY(!QFileInfo::exists(temporary()));
        downloader.stopDownload(); // nothing running: nothing happens
        QCOMPARE(finished.size(), 1);
    }

    void refusedStarts()
    {
        FileDownloadObj downloader;
        QSignalSpy finished(&downloader, &FileDownloadObj::finished);
        QVERIFY(!downloader.startDownload(QString(), target(), QString()));
        QVERIFY(!downloader.startDownload(m_server->url("/a"), QString(), QString()));
        QVERIFY(!downloader.startDownload(m_server->url("/a"),
                                          m_scratch->filePath("missing/folder/file"), QString()));
        // Refused before any request was made: nothing is left to finish.
        QCOMPARE(finished.size(), 0);
        QCOMPARE(m_server->requestCount("/a"), 0);
    }

    void secureDownload_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trusted authority") << true;
        QTest::newRow("unknown authority") << false;
    }

    void secureDownload()
    {
        QFETCH(bool, trusted);
        LocalHttpServer server(LocalHttpServer::Scheme::Https);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        if (trusted)
            server.trustInThisProcess();
        server.setRoute("/file.bin", Response::ok(body(10000)));

        FileDownloadObj downloader;
        QCOMPARE(run(downloader, server.url("/file.bin"), md5(body(10000))), QList<bool>{trusted});
        QCOMPARE(QFileInfo::exists(target()), trusted);
        QCOMPARE(server.requestCount("/file.bin"), trusted ? 1 : 0);
        QVERIFY(!QFileInfo::exists(temporary()));
    }
};

QTEST_GUILESS_MAIN(tst_FileDownloadObj)
#include "tst_filedownloadobj.moc"
