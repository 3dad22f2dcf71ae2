/*
 * Checks how Qt messages reach the log file and how LogFile keeps that file: one CRLF-ended line
 * per message, owner-only permissions, rotation to a single previous file at the size limit, the
 * daily reset, whole lines from many threads, and lines cut by a full disk. The message handler is
 * installed once for the whole run and removed at the end. Before each test, the log and its
 * previous file are deleted, so each test reads only the lines it wrote. The last test checks that
 * GlobalUserData records itself and its language in the settings.
 */
#include "common/GlobalUserData.h"
#include "common/LogFile.h"
#include "common/QCommonUtils.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

#include "TestSupport.h"

using MyQtCustom::LogFile;
using MyQtCustom::QCommonUtils;

class LogFileTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void messagesBecomeLinesOfAPrivateFile();
    void libpngWarningsAreSkipped();
    void logFolderRemovedWhileRunningIsMadeAgain();
    void fullFileIsKeptAsThePreviousOne();
    void dailyReset_data();
    void dailyReset();
    void manyThreadsWriteWholeLines();
    void lineCutByAFullDiskIsNotJoinedByTheNext_data();
    void lineCutByAFullDiskIsNotJoinedByTheNext();
    void applicationObjectRecordsItself();

private:
    // Returns an empty array when the file can't be opened, so a missing log compares equal to an
    // empty one.
    static QByteArray logText(const QString &path = QCommonUtils::LogFilePath());
};

void LogFileTest::initTestCase()
{
    QCommonUtils::InitName("Velmorin", "Halcrest");
    // Every test below depends on this handler turning qDebug and qWarning output into lines of
    // the log.
    QCommonUtils::MyInstallMessageHandler();
}

void LogFileTest::init()
{
    QFile::remove(QCommonUtils::LogFilePath());
    // The previous file is deleted as well, so each rotation check starts with none left over from
    // an earlier test.
    QFile::remove(LogFile::previousPath(QCommonUtils::LogFilePath()));
}

void LogFileTest::cleanupTestCase()
{
    // Removing the handler sends messages printed during shutdown to Qt's default output instead
    // of the log.
    qInstallMessageHandler(nullptr);
}

QByteArray LogFileTest::logText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void LogFileTest::messagesBecomeLinesOfAPrivateFile()
{
    // noquote keeps the streamed text free of the quotes QDebug would add, so the lines compare
    // exactly.
    qDebug().noquote() << "first line";
    qWarning().noquote() << "second line";
    QCOMPARE(logText(), QByteArray("first line\r\nsecond line\r\n"));

    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(QCommonUtils::LogFilePath()).constData(), &info), 0);
    // Only the owner's read and write bits may be set, giving 0600.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
}

// The handler keeps the log's path; a folder removed under a running
// program (a clean-up by hand) is made again by the next message.
void LogFileTest::logFolderRemovedWhileRunningIsMadeAgain()
{
    // This line lands in the old folder, so only "after" can appear in the folder made again.
    qDebug().noquote() << "before";
    const QString folder = QFileInfo(QCommonUtils::LogFilePath()).absolutePath();
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(!QFileInfo::exists(folder));
    qDebug().noquote() << "after";
    QCOMPARE(logText(), QByteArray("after\r\n"));
}

void LogFileTest::libpngWarningsAreSkipped()
{
    qWarning().noquote() << "libpng warning: iCCP: known incorrect sRGB profile";
    qDebug().noquote() << "kept";
    // The libpng warning leaves no line at all, not even an empty one.
    QCOMPARE(logText(), QByteArray("kept\r\n"));
}

void LogFileTest::fullFileIsKeptAsThePreviousOne()
{
    const QString path = QCommonUtils::LogFilePath();
    const QString previous = LogFile::previousPath(path);
    // The line is 6 + (kSizeLimit - 9) characters plus the two-byte line end, which comes to
    // kSizeLimit - 1 bytes.
    QVERIFY(LogFile::append(path, "first " + QString(LogFile::kSizeLimit - 9, 'x')));
    QCOMPARE(QFileInfo(path).size(), LogFile::kSizeLimit - 1);

    // Still under the limit: appended.
    QVERIFY(LogFile::append(path, "a"));
    // Three more bytes ("a" and CRLF) are appended whole, so a file may go past the limit by one
    // line.
    QCOMPARE(QFileInfo(path).size(), LogFile::kSizeLimit + 2);
    // At the limit: the full file becomes the previous one, whole, and the
    // line starts a new file.
    QVERIFY(LogFile::append(path, "fresh"));
    QCOMPARE(logText(), QByteArray("fresh\r\n"));
    QCOMPARE(QFileInfo(previous).size(), LogFile::kSizeLimit + 2);
    QVERIFY(logText(previous).startsWith("first xxx"));
    QVERIFY(logText(previous).endsWith("x\r\na\r\n"));
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(previous).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));

    // Only the one previous file is kept: the next rotation replaces it.
    QVERIFY(LogFile::append(path, "second " + QString(LogFile::kSizeLimit, 'y')));
    QVERIFY(LogFile::append(path, "third"));
    QCOMPARE(logText(), QByteArray("third\r\n"));
    QVERIFY(logText(previous).startsWith("fresh\r\nsecond yyy"));
}

void LogFileTest::dailyReset_data()
{
    // 1 means the last reset was yesterday, -1 means no reset date is stored, and 0 means a reset
    // already ran today.
    QTest::addColumn<int>("daysSinceReset");
    QTest::addColumn<bool>("oldLinesKept");
    QTest::newRow("first start today") << 1 << false;
    QTest::newRow("never reset") << -1 << false;
    QTest::newRow("second start today") << 0 << true;
}

void LogFileTest::dailyReset()
{
    QFETCH(int, daysSinceReset);
    QFETCH(bool, oldLinesKept);
    QSettings settings("Velmorin", "Halcrest");
    // The stored date uses the MM-dd-yyyy form, counted back daysSinceReset days from today.
    if (daysSinceReset < 0)
        settings.remove("Reset_DebugLogs");
    else
        settings.setValue("Reset_DebugLogs",
                          QDate::currentDate().addDays(-daysSinceReset).toString("MM-dd-yyyy"));
    // sync writes the value out before ResetDebugLogs reads the settings.
    settings.sync();
    qDebug().noquote() << "yesterday's line";

    QCommonUtils::ResetDebugLogs("Velmorin", "Halcrest");

    const QByteArray text = logText();
    QCOMPARE(text.contains("yesterday's line"), oldLinesKept);
    // A new day's log keeps the day before as the previous file.
    QCOMPARE(logText(LogFile::previousPath(QCommonUtils::LogFilePath())),
             oldLinesKept ? QByteArray() : QByteArray("yesterday's line\r\n"));
    // In every row the reset writes a "Logs start" line into the current log.
    QVERIFY(text.contains("Logs start"));
    // After the reset, the stored date is always today.
    QCOMPARE(QSettings("Velmorin", "Halcrest").value("Reset_DebugLogs").toString(),
             QDate::currentDate().toString("MM-dd-yyyy"));
}

void LogFileTest::manyThreadsWriteWholeLines()
{
    // Each thread pads its lines with its own letter ('a' plus its number), so a line that mixes
    // bytes from two threads fails the pattern below.
    constexpr int threads = 8;
    constexpr int linesEach = 300;
    QList<QThread *> workers;
    for (int t = 0; t < threads; ++t) {
        workers << QThread::create([t] {
            for (int i = 0; i < linesEach; ++i)
                qDebug().noquote() << QString("thread %1 line %2 %3").arg(t).arg(i).arg(
                                          QString(40, QChar('a' + t)));
        });
        workers.last()->start();
    }
    for (QThread *worker : workers) {
        // A thread that hangs fails the test after the limit instead of blocking the run.
        QVERIFY(worker->wait(TestSupport::kHangLimitMs));
        delete worker;
    }

    const QList<QByteArray> lines = logText().split('\n');
    // Splitting on '\n' gives one more piece than there are lines, and the last piece is empty.
    QCOMPARE(lines.size(), threads * linesEach + 1); // the text ends with a line end
    // The CR is kept at the end of each piece because only '\n' was split on; the 40 padding
    // letters must all match the captured one.
    QRegularExpression whole("^thread (\\d) line \\d+ ([a-h])\\2{39}\r$");
    for (int i = 0; i < lines.size() - 1; ++i) {
        const auto match = whole.match(QString::fromUtf8(lines[i]));
        QVERIFY2(match.hasMatch(), lines[i].constData());
        // The padding letter has to belong to the thread named in the same line.
        QCOMPARE(match.captured(2).at(0).unicode() - 'a', match.captured(1).toInt());
    }
}

void LogFileTest::lineCutByAFullDiskIsNotJoinedByTheNext_data()
{
    // The disk has room for so many bytes of "second line\r\n"; what the
    // file holds once the next message found room again.
    QTest::addColumn<int>("room");
    // "second line\r\n" is 13 bytes. Room 3 keeps "sec", and the log then adds the missing line
    // end before "third line". Rooms 11 and 12 stop before or inside the line end, yet the
    // expected text still holds the whole line.
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("none of it") << 0 << QByteArray("first line\r\nthird line\r\n");
    QTest::newRow("cut in the middle") << 3 << QByteArray("first line\r\nsec\r\nthird line\r\n");
    QTest::newRow("cut before its line end")
        << 11 << QByteArray("first line\r\nsecond line\r\nthird line\r\n");
    QTest::newRow("cut inside its line end")
        << 12 << QByteArray("first line\r\nsecond line\r\nthird line\r\n");
    QTest::newRow("all of it") << 13 << QByteArray("first line\r\nsecond line\r\nthird line\r\n");
}

void LogFileTest::lineCutByAFullDiskIsNotJoinedByTheNext()
{
    QFETCH(int, room);
    QFETCH(QByteArray, expected);
    qDebug().noquote() << "first line";
    const qint64 written = QFileInfo(QCommonUtils::LogFilePath()).size();
    {
        // The limit is the file's current size plus room, so only room bytes of the second line
        // fit. Leaving the block lifts the limit before the third line is written.
        TestSupport::FileSizeLimit full((unsigned long long)(written + room));
        QVERIFY(full.isActive());
        qDebug().noquote() << "second line";
    }
    qDebug().noquote() << "third line";
    QCOMPARE(logText(), expected);
}

void LogFileTest::applicationObjectRecordsItself()
{
    // Lang is stored before the object is created, so the language it reports comes from the
    // settings.
    QSettings("Velmorin", "Halcrest").setValue("Lang", "FR");
    GlobalUserData::createInstace(nullptr, "Velmorin", "Halcrest", "HC", "1.0.41");
    GlobalUserData *data = GlobalUserData::getInstance();
    QVERIFY(data);
    QCOMPARE(data->language(), QString("FR"));
    QCOMPARE(data->productCode(), QString("HC"));

    const QSettings settings("Velmorin", "Halcrest");
    QCOMPARE(settings.value("CurrentVersion").toString(), QString("1.0.41"));
    // Creating the object records the version and this executable's path in the settings.
    QCOMPARE(settings.value("ExecuteFilename").toString(),
             QCoreApplication::applicationFilePath());

    // A second creation changes nothing.
    GlobalUserData::createInstace(nullptr, "Other", "Name", "XX", "9.9");
    QCOMPARE(GlobalUserData::getInstance(), data);
    QCOMPARE(data->organizationName(), QString("Velmorin"));

    data->setLanguage("ZH");
    // setLanguage writes the new value through to the settings at once.
    QCOMPARE(QSettings("Velmorin", "Halcrest").value("Lang").toString(), QString("ZH"));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since no widget is needed here.
QTEST_GUILESS_MAIN(LogFileTest)
#include "tst_logfile.moc"
