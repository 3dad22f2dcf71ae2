// The outputs of the media tool's steps on a disk that runs full while they
// are written, through the batch pages: the media tool ends such a run with
// exit code 0 and leaves a file cut short. A stand-in wraps the real tool and
// cuts its output as a full disk does; the real tool is cut short by a limit
// on the size of the files it writes.

#include "BatchPages.h"
#include "FakePrograms.h"
#include "MediaShapes.h"
#include "TestSupport.h"

#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "tools/GenVideoSubtitleItemData.h"
#include "tools/GenVideoSubtitlesWidget.h"
#include "tools/MergeVideoSubtitleData.h"
#include "tools/MergeVideoSubtitleWidget.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Each test gets a fresh work folder and page from init and cleanup. The app folder, made once,
// holds a wrapper script named ffmpeg around the real tool and a link to the helper, and
// g_AppDirPath is pointed at it. The FAKE_CUT and FAKE_QUIET variables, set per row, choose how
// the wrapper cuts its output.
class TestStepOutputs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void speechToTextTakesNoCutSound_data();
    void speechToTextTakesNoCutSound();
    void speechToTextOnAFullDisk_data();
    void speechToTextOnAFullDisk();
    void mergeLeavesNoCutVideo_data();
    void mergeLeavesNoCutVideo();
    void mergeOnAFullDisk_data();
    void mergeOnAFullDisk();

private:
    // A clip of `seconds` with a picture and a tone.
    QString makeClip(const QString &name, int seconds);
    // showPage receives m_page itself, so the page it builds lives there and is freed by cleanup's
    // reset.
    template <typename Page> Page *makePage(const QStringList &files)
    {
        return BatchPages::showPage<Page>(m_page, files);
    }
    // Returns the short text the only row shows once its run has ended.
    QString runOnlyRow() { return BatchPages::runOnlyRow(m_page.get()); }
    // The whole of what the only row says, as its tip holds it.
    QString statusTip() const
    {
        return BatchPages::statusTip(m_page.get(), m_page->items().value(0));
    }
    // The pattern of a row's words for the extracted sound that could not be
    // written for `reason`.
    static QString soundNotWritten(const QString &reason);
    // An empty result means the run left no partial files in the app's temp and cache folders.
    QStringList leftInWorkFolders() const;

    // Lives for the whole test case and holds the wrapper script, the data folder and the helper
    // link.
    QTemporaryDir m_app;
    QString m_realTool;
    // A unique_ptr so that init can make a new folder per test and cleanup can delete it with all
    // its files.
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<ToolsBaseWidget> m_page;
};

void TestStepOutputs::initTestCase()
{
    halcrestInitResources();
    MyQtCustom::QCommonUtils::InitName(QStringLiteral("Velmorin"), QStringLiteral("Halcrest"));
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    QVERIFY(m_app.isValid());
    // The real tool must be on PATH, because the wrapper is written around the path found here.
    m_realTool = QStandardPaths::findExecutable("ffmpeg");
    QVERIFY(!m_realTool.isEmpty());
    QVERIFY(FakePrograms::writeScript(m_app.filePath("ffmpeg"),
                                      FakePrograms::fullDiskMediaToolScript(m_realTool)));
    QVERIFY(QDir().mkpath(m_app.filePath("data")));
    // The helper writes to the log named by FAKEHELPER_LOG, so an empty log proves recognition
    // never ran.
    QVERIFY(QFile::link(TestSupport::fakeHelperPath(), m_app.filePath("data/edgetts")));
    g_AppDirPath = m_app.path();
}

void TestStepOutputs::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    // Resets the shared statics: output type 0 puts outputs beside the sources, where the tests
    // look for them.
    ToolsBaseWidget::s_outputType = 0;
    g_GenVideoLanguage.clear();
    // Clears switches left by an earlier row, so a row without a cut gets the whole output of the
    // real tool.
    for (const char *name : {"FAKE_CUT", "FAKE_QUIET"})
        qunsetenv(name);
    qputenv("FAKEHELPER_LOG", m_work->filePath("helper.log").toUtf8());
}

void TestStepOutputs::cleanup()
{
    m_page.reset();
    m_work.reset();
    // The merge tests set this global, so it is reset before the next test.
    g_MergeSoftcodeMode = false;
}

QString TestStepOutputs::makeClip(const QString &name, int seconds)
{
    const QString path = m_work->filePath(name);
    const QString length = QString::number(seconds);
    // A lavfi test picture and a 440 Hz sine, both lasting `seconds`, encoded as H.264 with
    // yuv420p and AAC. An empty return marks failure, and every caller checks for it.
    QStringList arguments{
        "-f",   "lavfi",   "-i",       "testsrc=size=160x120:rate=25:duration=" + length,
        "-f",   "lavfi",   "-i",       "sine=frequency=440:duration=" + length,
        "-c:v", "libx264", "-pix_fmt", "yuv420p",
        "-c:a", "aac"};
    return TestSupport::makeMedia(path, arguments) ? path : QString();
}

QStringList TestStepOutputs::leftInWorkFolders() const
{
    QStringList left;
    for (const char *sub : {"temp", "cache"})
        left << QDir(MyQtCustom::QCommonUtils::GetMainTempFolder(sub))
                    .entryList(QDir::Files | QDir::NoDotAndDotDot);
    return left;
}

QString TestStepOutputs::soundNotWritten(const QString &reason)
{
    // The sound's partial file in the private work folder, named whole.
    return "^Failed: The file " +
           QRegularExpression::escape(MyQtCustom::QCommonUtils::GetMainTempFolder("temp")) +
           "/[0-9A-F]{32}-\\d+-row\\d+\\.part\\.wav could not be written: " + reason + "$";
}

void TestStepOutputs::speechToTextTakesNoCutSound_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("said");
    // What the row says in full (its tip), as a pattern.
    QTest::addColumn<QString>("shown");
    // 16 kB hold half a second of the sound.
    QTest::newRow("the tool says the disk is full")
        << 16384 << true << soundNotWritten("No space left on device");
    QTest::newRow("cut short without a word")
        << 16384 << false << "^Failed: The extracted sound is cut short \\(0\\.5 s of 3\\.0 s\\)$";
    // A 40-byte cut leaves no sound to read, so the failure reads "cannot be read" rather than
    // reporting a short length.
    QTest::newRow("the header alone")
        << 40 << false << "^Failed: The extracted sound cannot be read$";
    // A cut of 0 sets no FAKE_CUT, so the wrapper lets the real tool write the whole file.
    QTest::newRow("room to spare") << 0 << false << "^Success$";
}

void TestStepOutputs::speechToTextTakesNoCutSound()
{
    QFETCH(int, cut);
    QFETCH(bool, said);
    QFETCH(QString, shown);
    const QString clip = makeClip("talk.mp4", 3);
    QVERIFY(!clip.isEmpty());
    makePage<GenVideoSubtitlesWidget>({clip});
    if (cut > 0)
        qputenv("FAKE_CUT", QByteArray::number(cut));
    if (!said)
        qputenv("FAKE_QUIET", "1");

    const QString shownNow = runOnlyRow();
    // Failures are checked on the tip, which holds the full message. Success is checked on the
    // shown text.
    const QString told = cut > 0 ? statusTip() : shownNow;
    QVERIFY2(QRegularExpression(shown).match(told).hasMatch(), qPrintable(told));
    const QString output = m_work->filePath("talk.srt");
    if (cut == 0) {
        QVERIFY(GenVideoSubtitleItemData::hasSubtitleBlocks(FakePrograms::readAll(output)));
        return;
    }
    // The sound never reached the recognition, and nothing of the run is left.
    QCOMPARE(FakePrograms::readAll(m_work->filePath("helper.log")), QByteArray());
    QVERIFY(!QFileInfo::exists(output));
    QCOMPARE(leftInWorkFolders(), QStringList());
}

void TestStepOutputs::speechToTextOnAFullDisk_data()
{
    QTest::addColumn<int>("room");
    // The sound of three seconds takes 96 kB.
    QTest::newRow("16 kB") << 16 * 1024;
    QTest::newRow("64 kB") << 64 * 1024;
    QTest::newRow("all but the last 2 kB") << 92 * 1024;
}

void TestStepOutputs::speechToTextOnAFullDisk()
{
    QFETCH(int, room);
    const QString clip = makeClip("talk.mp4", 3);
    QVERIFY(!clip.isEmpty());
    makePage<GenVideoSubtitlesWidget>({clip});
    {
        // The limit is held in a block so it ends before the tip is read and the files are
        // checked. Growing past `room` is then reported as "File too large".
        const TestSupport::FileSizeLimit limit(room);
        QVERIFY(limit.isActive());
        runOnlyRow();
    }
    const QString told = statusTip();
    QVERIFY2(QRegularExpression(soundNotWritten("File too large")).match(told).hasMatch(),
             qPrintable(told));
    QCOMPARE(FakePrograms::readAll(m_work->filePath("helper.log")), QByteArray());
    QVERIFY(!QFileInfo::exists(m_work->filePath("talk.srt")));
    QCOMPARE(leftInWorkFolders(), QStringList());
}

void TestStepOutputs::mergeLeavesNoCutVideo_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("softcode");
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("said");
    // What the row shows, as a pattern.
    QTest::addColumn<QString>("shown");
    // The merged file's partial name beside the video, named whole.
    const QString full = "^Failed: The file .*/clip-1\\.part\\.(mp4|mkv) could not be written: "
                         "No space left on device$";
    const QString unreadable = "^Failed: The merged file cannot be read: Invalid data found when "
                               "processing input$";
    QTest::newRow("Burn-In, the tool says the disk is full")
        << "mp4" << false << 16384 << true << full;
    QTest::newRow("Burn-In, cut short without a word")
        << "mp4" << false << 16384 << false << unreadable;
    QTest::newRow("Softcode into MKV, the tool says the disk is full")
        << "mkv" << true << 16384 << true << full;
    QTest::newRow("Softcode into MKV, cut short without a word")
        << "mkv" << true << 16384 << false
        << "^Failed: The merged file is cut short \\(\\d\\.\\d s of 3\\.0 s\\)$";
    QTest::newRow("Softcode into MP4, the tool says the disk is full")
        << "mp4" << true << 16384 << true << full;
    QTest::newRow("Softcode into MP4, cut short without a word")
        << "mp4" << true << 16384 << false << unreadable;
    QTest::newRow("Burn-In, room to spare") << "mp4" << false << 0 << false << "^Success$";
    QTest::newRow("Softcode into MKV, room to spare") << "mkv" << true << 0 << false << "^Success$";
}

void TestStepOutputs::mergeLeavesNoCutVideo()
{
    QFETCH(QString, suffix);
    QFETCH(bool, softcode);
    QFETCH(int, cut);
    QFETCH(bool, said);
    QFETCH(QString, shown);
    const QString clip = makeClip("clip." + suffix, 3);
    QVERIFY(!clip.isEmpty());
    const QByteArray source = FakePrograms::readAll(clip);
    // Found beside the video and chosen for it.
    QVERIFY(TestSupport::writeFile(m_work->filePath("clip.srt"),
                                   "1\n00:00:00,500 --> 00:00:02,900\nHello\n"));
    makePage<MergeVideoSubtitleWidget>({clip});
    // The mode is global and read when the row runs, so setting it after the page is built still
    // takes effect.
    g_MergeSoftcodeMode = softcode;
    if (cut > 0)
        qputenv("FAKE_CUT", QByteArray::number(cut));
    if (!said)
        qputenv("FAKE_QUIET", "1");

    const QString shownNow = runOnlyRow();
    const QString told = cut > 0 ? statusTip() : shownNow;
    QVERIFY2(QRegularExpression(shown).match(told).hasMatch(), qPrintable(told));
    // Output is named clip-1 beside the source. partialPathFor gives the ".part" name that the
    // `full` pattern matches.
    const QString output = m_work->filePath("clip-1." + suffix);
    QCOMPARE(FakePrograms::readAll(clip), source);
    QVERIFY(!QFileInfo::exists(VoiceData::partialPathFor(output)));
    if (cut == 0) {
        // Softcode adds a subtitle stream. Burn-in leaves only video and audio.
        QCOMPARE(MediaShapes::streamKinds(output),
                 QString(softcode ? "video,audio,subtitle" : "video,audio"));
        return;
    }
    QVERIFY(!QFileInfo::exists(output));
}

void TestStepOutputs::mergeOnAFullDisk_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("softcode");
    QTest::newRow("Burn-In") << "mp4" << false;
    QTest::newRow("Softcode into MKV") << "mkv" << true;
    QTest::newRow("Softcode into MP4") << "mp4" << true;
}

void TestStepOutputs::mergeOnAFullDisk()
{
    QFETCH(QString, suffix);
    QFETCH(bool, softcode);
    const QString clip = makeClip("clip." + suffix, 2);
    QVERIFY(!clip.isEmpty());
    QVERIFY(TestSupport::writeFile(m_work->filePath("clip.srt"),
                                   "1\n00:00:00,500 --> 00:00:01,900\nHello\n"));
    MergeVideoSubtitleWidget *page = makePage<MergeVideoSubtitleWidget>({clip});
    g_MergeSoftcodeMode = softcode;
    VoiceData *item = page->items().value(0);
    QVERIFY(item);

    // With room to spare the merge is whole; its size tells where to cut.
    QCOMPARE(runOnlyRow(), QStringLiteral("Success"));
    const QString whole = m_work->filePath("clip-1." + suffix);
    const qint64 size = QFileInfo(whole).size();
    QVERIFY(size > 16 * 1024);
    QVERIFY(QFile::remove(whole));

    const QRegularExpression tooLarge("^Failed: The file " +
                                      QRegularExpression::escape(m_work->filePath("clip-1.part.")) +
                                      suffix + " could not be written: File too large$");
    // The cuts are 16 kB, half, and one byte short of whole. Even the last one must fail and leave
    // neither the output nor its partial file.
    for (const qint64 room : {qint64(16 * 1024), size / 2, size - 1}) {
        {
            const TestSupport::FileSizeLimit limit(room);
            QVERIFY(limit.isActive());
            runOnlyRow();
        }
        const QString told = statusTip();
        QVERIFY2(tooLarge.match(told).hasMatch(),
                 qPrintable(QString("%1 bytes: %2").arg(room).arg(told)));
        QVERIFY(!QFileInfo::exists(item->outputPath));
        QVERIFY(!QFileInfo::exists(VoiceData::partialPathFor(item->outputPath)));
    }
}

QTEST_MAIN(TestStepOutputs)
#include "tst_stepoutputs.moc"
