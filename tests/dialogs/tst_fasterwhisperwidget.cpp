/*
 * Tests the offline engine download dialog, either with a shell script standing in as the
 * downloader or with the real aria2c against a local HTTP server. init() gives each test its own
 * scratch folder and points g_AppDirPath and XDG_DATA_HOME into it. cleanup() restores PATH and
 * XDG_DATA_HOME and deletes that folder, so neither the script at data/aria2c nor the target
 * folder leaks between tests. The script records its arguments in one file and appends a line per
 * run to another, which lets tests check the command line and count starts. runDownload() clicks
 * the engine button and waits on downloadEnded, whose first argument is the success flag.
 */
#include "common/ProgramPaths.h"
#include "dialogs/FasterWhisperWidget.h"
#include "widgets/LabelButton.h"
#include "widgets/ModalResponder.h"

#include "DialogFixtures.h"
#include "LocalHttpServer.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using MyQtCustom::ModalResponder;
using TestSupport::LocalHttpServer;

namespace {

// Server-side path of the archive, used both to build the expected URL and as the route served by
// the local server.
const QString kArchivePath = "/apps/offline_engine/Faster-Whisper-XXL_r245.2_windows.7z";

QStringList readLines(const QString &path)
{
    // SkipEmptyParts drops the empty piece after the last newline, so a file holding one run gives
    // one line.
    return QString::fromUtf8(DialogFixtures::readFile(path)).split('\n', Qt::SkipEmptyParts);
}

} // namespace

// The offline engine download: the downloader's command line, where the
// archive lands, one download at a time, and what the user is told.
class tst_FasterWhisperWidget : public QObject
{
    Q_OBJECT

private:
    // A pointer so that each test gets a new folder made in init() and removed in cleanup().
    QTemporaryDir *m_scratch = nullptr;
    // Values from the start of the run, restored after every test because tests change them.
    QByteArray m_path;
    QByteArray m_dataHome;

    QString record() const { return m_scratch->filePath("arguments.txt"); }
    QString runs() const { return m_scratch->filePath("runs.txt"); }

    // A downloader stand-in in the application folder: records its arguments
    // and its runs, then runs `body`.
    void installFakeDownloader(const QString &body)
    {
        // printf writes each argument on its own line, so an argument holding blanks stays whole
        // in the record; the runs file is appended to, never overwritten.
        const QString script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record() +
                               "'\necho run >> '" + runs() + "'\n" + body + "\n";
        const QString path = g_AppDirPath + "/data/aria2c";
        QVERIFY(DialogFixtures::writeFile(path, script.toUtf8()));
        // Without the owner execute bit the script could not be started and every run would fail.
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner));
    }

public:
    // How a download ended; a hang is not a failure of the download.
    enum class Outcome { Succeeded, Failed, NotEnded };
    // Q_ENUM lets QCOMPARE print outcomes by name when they differ.
    Q_ENUM(Outcome)

private:
    // Clicks the engine's button and waits for the end of the download.
    Outcome runDownload(FasterWhisperWidget &dialog)
    {
        QSignalSpy ended(&dialog, &FasterWhisperWidget::downloadEnded);
        ModalResponder::click(dialog.downloadWhisperButton());
        // The signal may already have fired inside the click, so the spy is checked before
        // waiting.
        if (ended.isEmpty() && !ended.wait(TestSupport::kHangLimitMs))
            return Outcome::NotEnded;
        // The first argument of the first emission is the success flag.
        return ended.first().first().toBool() ? Outcome::Succeeded : Outcome::Failed;
    }

private slots:
    void initTestCase()
    {
        DialogFixtures::initProgram();
        m_path = qgetenv("PATH");
        m_dataHome = qgetenv("XDG_DATA_HOME");
    }

    void init()
    {
        m_scratch = new QTemporaryDir;
        // The blank in the folder name checks that paths built from it survive being passed as
        // arguments.
        g_AppDirPath = m_scratch->filePath("app folder");
        QDir().mkpath(g_AppDirPath);
        // On Linux AppDataLocation follows XDG_DATA_HOME, so the target folder lands inside the
        // scratch folder.
        qputenv("XDG_DATA_HOME", m_scratch->filePath("data home").toUtf8());
    }

    void cleanup()
    {
        // missingDownloaderIsReported narrows PATH, so it is restored after every test, not only
        // that one.
        qputenv("PATH", m_path);
        qputenv("XDG_DATA_HOME", m_dataHome);
        delete m_scratch;
    }

    void downloaderCommandLine()
    {
        installFakeDownloader("exit 0");
        FasterWhisperWidget dialog;
        // It exits without leaving the archive.
        QCOMPARE(runDownload(dialog), Outcome::Failed);
        QCOMPARE(FasterWhisperWidget::targetFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                     "/resource/bin");
        QVERIFY(FasterWhisperWidget::targetFolder().startsWith(m_scratch->filePath("data home")));
        // Each argument arrives whole, blanks in the folder included.
        QCOMPARE(readLines(record()),
                 (QStringList{
                     "--show-console-readout=false", "--summary-interval=1", "-x2", "-s2",
                     "--connect-timeout=10", "--timeout=10", "--max-tries=2", "--retry-wait=1",
                     "--continue=true", "--auto-file-renaming=false", "--allow-overwrite=true",
                     "--dir=" + FasterWhisperWidget::targetFolder(), "--out=faster-whisper-gpu.7z",
                     "https://velmorin.example" + kArchivePath}));
        // The target folder exists even though no archive was written, so it is made whether or
        // not the download works.
        QVERIFY(QFileInfo(FasterWhisperWidget::targetFolder()).isDir());
    }

    void oneDownloadAtATime()
    {
        const QString release = m_scratch->filePath("release");
        // It gives up by itself after the hang limit, so that no downloader
        // outlives a failed test.
        installFakeDownloader("i=0; while [ ! -e '" + release + "' ] && [ $i -lt " +
                              QString::number(TestSupport::kHangLimitMs / 100) +
                              " ]; do sleep 0.1; i=$((i+1)); done");
        FasterWhisperWidget dialog;
        QSignalSpy ended(&dialog, &FasterWhisperWidget::downloadEnded);
        ModalResponder::click(dialog.downloadWhisperButton());
        QTRY_COMPARE(readLines(runs()).size(), 1);
        ModalResponder::click(dialog.downloadWhisperButton());
        // A click during a running download leaves the status as it is and starts no second
        // process.
        QCOMPARE(dialog.statusLabel()->text(), QString("Downloading..."));
        DialogFixtures::writeFile(release, "go");
        QVERIFY(ended.wait(TestSupport::kHangLimitMs));
        // Still one run: the click made while downloading started nothing.
        QCOMPARE(readLines(runs()).size(), 1);

        // Once ended, a click starts the downloader again.
        QCOMPARE(runDownload(dialog), Outcome::Failed);
        QCOMPARE(readLines(runs()).size(), 2);
    }

    void modelsButtonStartsNothing()
    {
        installFakeDownloader("exit 0");
        FasterWhisperWidget dialog;
        ModalResponder::click(dialog.downloadModelsButton());
        // A start would show at once: the downloader is started in the click.
        QCOMPARE(dialog.downloadProcess().state(), QProcess::NotRunning);
        // No status text either, so the models button did not touch the download.
        QVERIFY(dialog.statusLabel()->text().isEmpty());
    }

    void outcome_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ok");
        // Writes the archive where --dir says.
        const QString write = "for a; do case $a in --dir=*) d=${a#--dir=};; esac; done; "
                              "echo x > \"$d/faster-whisper-gpu.7z\"; ";
        QTest::newRow("archive in place") << write + "exit 0" << true;
        QTest::newRow("error exit") << write + "exit 3" << false;
        // Exit 0 alone is a failure: success also needs the archive in the target folder.
        QTest::newRow("nothing written") << "exit 0" << false;
        QTest::newRow("killed") << "kill -9 $$" << false;
    }

    void outcome()
    {
        QFETCH(QString, body);
        QFETCH(bool, ok);
        installFakeDownloader(body);
        FasterWhisperWidget dialog;
        QCOMPARE(runDownload(dialog), ok ? Outcome::Succeeded : Outcome::Failed);
        QCOMPARE(dialog.statusLabel()->text(), ok ? QString("Download complete.")
                                                  : QString("Download failed. Please try again."));
    }

    void missingDownloaderIsReported()
    {
        qputenv("PATH", m_scratch->path().toUtf8());
        FasterWhisperWidget dialog;
        QCOMPARE(runDownload(dialog), Outcome::Failed);
        QCOMPARE(dialog.statusLabel()->text(), QString("Download failed. Please try again."));
    }

    void summaryRate_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<qint64>("rate");
        QTest::newRow("bytes") << QByteArray("[#7f1c60 0B/100000B(0%) CN:1 DL:5708B ETA:17s]")
                               << qint64(5708);
        QTest::newRow("a trickle") << QByteArray("[#9f50eb 98304B/20000000B(0%) CN:1 DL:9B "
                                                 "ETA:614h14m59s]")
                                   << qint64(9);
        // A rate of zero gives 0, not -1, so a stalled transfer is kept apart from a line that
        // names no rate.
        QTest::newRow("nothing yet") << QByteArray("[#9f50eb 0B/0B CN:1 DL:0B]") << qint64(0);
        // 115.7 KiB is 115.7 × 1024 = 118476.8, cut to 118476; the trailing newline must not
        // disturb the parse.
        QTest::newRow("kibibytes") << QByteArray("[#2089b0 400.0KiB/33MiB(1%) CN:2 DL:115.7KiB "
                                                 "ETA:4m51s]\n")
                                   << qint64(118476);
        // 12 MiB is 12 × 1048576 = 12582912.
        QTest::newRow("mebibytes")
            << QByteArray("[#2089b0 9.5MiB/1.4GiB(0%) CN:2 DL:12MiB]") << qint64(12582912);
        // Lines that are not a bracketed progress summary give -1.
        QTest::newRow("summary head")
            << QByteArray(" *** Download Progress Summary as of Mon Dec 14 00:18:07 2026 *** ")
            << qint64(-1);
        // A DL: inside a file path must not count as a rate.
        QTest::newRow("file line")
            << QByteArray("FILE: /data/DL:5B/faster-whisper-gpu.7z") << qint64(-1);
        QTest::newRow("notice") << QByteArray("12/14 00:18:06 [NOTICE] Downloading 1 item(s)")
                                << qint64(-1);
    }

    // The downloader's progress summary names the current rate.
    void summaryRate()
    {
        QFETCH(QByteArray, line);
        QFETCH(qint64, rate);
        QCOMPARE(FasterWhisperWidget::summaryRate(line), rate);
    }

    // A server that sends a byte now and then keeps the downloader's own
    // time-outs quiet; under the least rate for a whole window, the download
    // is stopped all the same, and the dialog says why.
    void tricklingDownloadIsStopped()
    {
        QVERIFY2(!QStandardPaths::findExecutable("aria2c").isEmpty(),
                 "aria2c is missing: run scripts/install-deps.sh");
        LocalHttpServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        DialogFixtures::setWebServer(server.baseUrl());
        const QByteArray archive(4000, 'w');
        LocalHttpServer::Response trickle = LocalHttpServer::Response::ok(archive);
        trickle.chunkSize = 1;
        trickle.chunkIntervalMs = 50; // 20 bytes a second, for over three minutes
        server.setRoute(kArchivePath, trickle);

        FasterWhisperWidget dialog;
        // A 3000 ms window keeps the test short; the message reports it as 3 s.
        dialog.setSlowTransferWindow(3000);
        qint64 downloader = 0;
        // The process id is taken at start, because once the process has ended processId() no
        // longer gives it.
        connect(&dialog.downloadProcess(), &JobProcess::started, this,
                [&] { downloader = dialog.downloadProcess().processId(); });
        const TestSupport::WarningCollector log;
        const Outcome outcome = runDownload(dialog);
        // Cleared as soon as the run ends, so the address of this short-lived server is not left
        // set.
        DialogFixtures::setWebServer(QString());
        QCOMPARE(outcome, Outcome::Failed);
        QCOMPARE(dialog.statusLabel()->text(),
                 QString("The download was stopped: it stayed under 1 KiB/s for 3 s. "
                         "Please try again later."));
        QVERIFY2(TestSupport::anyHoldsAll(log.warnings(),
                                          {"offline engine download given up: it stayed under "
                                           "1 KiB/s for 3 s"}),
                 qPrintable(log.warnings().join('\n')));
        QCOMPARE(dialog.downloadProcess().state(), QProcess::NotRunning);
        QVERIFY(downloader > 0);
        // The downloader itself must be gone, not left running after the dialog gave up.
        QVERIFY(!TestSupport::processAlive(downloader));
        // Stopped, not started again.
        QCOMPARE(server.requestCount(kArchivePath), 1);
        // What came stays for a later run to continue, but it is not the archive.
        QVERIFY(DialogFixtures::readFile(FasterWhisperWidget::targetFolder() +
                                         "/faster-whisper-gpu.7z") != archive);
    }

    void realDownloaderFetchesTheArchive_data()
    {
        QTest::addColumn<bool>("served");
        QTest::newRow("served") << true;
        QTest::newRow("missing on the server") << false;
    }

    void realDownloaderFetchesTheArchive()
    {
        QFETCH(bool, served);
        QVERIFY2(!QStandardPaths::findExecutable("aria2c").isEmpty(),
                 "aria2c is missing: run scripts/install-deps.sh");
        LocalHttpServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        DialogFixtures::setWebServer(server.baseUrl());
        // The marker at the end makes a truncated file differ from the archive.
        const QByteArray archive = QByteArray(70000, 'w') + "end";
        // Without a route the archive is missing on the server, and the download must fail and
        // leave no file.
        if (served)
            server.setRoute(kArchivePath, LocalHttpServer::Response::ok(archive));

        FasterWhisperWidget dialog;
        const Outcome outcome = runDownload(dialog);
        DialogFixtures::setWebServer(QString());
        QCOMPARE(outcome, served ? Outcome::Succeeded : Outcome::Failed);
        // At least one request, as the real downloader may retry.
        QVERIFY(server.requestCount(kArchivePath) >= 1);
        const QString landed = FasterWhisperWidget::targetFolder() + "/faster-whisper-gpu.7z";
        QCOMPARE(QFileInfo::exists(landed), served);
        if (served)
            QCOMPARE(DialogFixtures::readFile(landed), archive);
    }
};

QTEST_MAIN(tst_FasterWhisperWidget)
#include "tst_fasterwhisperwidget.moc"
