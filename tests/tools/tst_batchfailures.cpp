// Inputs that cannot work, run through the batch pages with the real media
// tool and the real helper program behind wrappers that note every call: each
// ends after at most one attempt, its row says why, and nothing is left over.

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
#include "tools/TranslateSubtitleItemData.h"
#include "tools/TranstalteSubtitlesWidget.h"
#include "tools/VoiceItemWidget.h"
#include "widgets/MyTableListWidget.h"

#include <QDirIterator>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Each data row builds one input that cannot work and runs it through one page, with ffmpeg and
// the helper swapped for logging wrappers. It then checks that the job ended once and failed,
// which program ran how often, the row's exact text and that no files were left over.
class TestBatchFailures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failingInputEndsAtOnceAndSaysWhy_data();
    void failingInputEndsAtOnceAndSaysWhy();
    void staleWorkFilesGoAtStartUp();

private:
    bool writeWrapper(const QString &path, const QString &name, const QString &program);
    QStringList calls() const;
    QStringList workFiles() const;

    // Lives for the whole test case: it holds the two wrappers, and g_AppDirPath points at it.
    QTemporaryDir m_app;
    // Made anew for each test function, so every row starts with an empty call log and no inputs
    // from the row before.
    std::unique_ptr<QTemporaryDir> m_work;
    // Held through the base type so that any of the three pages fits.
    std::unique_ptr<ToolsBaseWidget> m_page;
};

// Writes a shell script that appends "name arguments" to the file named in BATCHFAILURES_CALLS and
// then execs the real program with the same arguments. Its output and exit status are therefore
// the real program's. For example, "ffmpeg -i a.mp4" logs the line "ffmpeg -i a.mp4". Returns
// false if the script cannot be written or made executable. The script is readable, writable and
// runnable by its owner only.
bool TestBatchFailures::writeWrapper(const QString &path, const QString &name,
                                     const QString &program)
{
    // exec replaces the shell, so no shell process stays between the page and the real program.
    const QByteArray script = "#!/bin/sh\necho \"" + name.toUtf8() +
                              " $*\" >> \"$BATCHFAILURES_CALLS\"\nexec \"" + program.toUtf8() +
                              "\" \"$@\"\n";
    return TestSupport::writeFile(path, script) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestBatchFailures::initTestCase()
{
    halcrestInitResources();
    MyQtCustom::QCommonUtils::InitName(QStringLiteral("Velmorin"), QStringLiteral("Halcrest"));
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    QVERIFY(m_app.isValid());
    // The system ffmpeg must be on PATH, or the whole test case stops here.
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    QVERIFY(!ffmpeg.isEmpty());
    QVERIFY(writeWrapper(m_app.filePath("ffmpeg"), "ffmpeg", ffmpeg));
    // The helper's wrapper goes under data/ of the scratch folder and calls the build's own helper
    // from TestSupport::appDir().
    QVERIFY(writeWrapper(m_app.filePath("data/edgetts"), "edgetts",
                         TestSupport::appDir() + "/data/edgetts"));
    // Set only after both wrappers exist, so the application folder is this scratch folder with
    // ffmpeg and data/edgetts in place.
    g_AppDirPath = m_app.path();
}

void TestBatchFailures::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    // Set again before every test function, so every row starts from output type 0.
    ToolsBaseWidget::s_outputType = 0;
    // Beside the inputs' folder, which must hold nothing new in the end.
    QVERIFY(QDir().mkpath(m_work->filePath("log")));
    // Read by the wrappers at each call. Setting it per test function sends each row's calls to
    // that row's own log.
    qputenv("BATCHFAILURES_CALLS", m_work->filePath("log/calls.log").toUtf8());
}

void TestBatchFailures::cleanup()
{
    // The page goes first, before the work folder holding its input. The soft-merge flag is a
    // global that one row sets, so it is cleared here for the next row.
    m_page.reset();
    m_work.reset();
    g_MergeSoftcodeMode = false;
}

QStringList TestBatchFailures::calls() const
{
    // SkipEmptyParts drops the empty piece after the last newline: "a\nb\n" gives ["a", "b"].
    return QString::fromUtf8(FakePrograms::readAll(m_work->filePath("log/calls.log")))
        .split('\n', Qt::SkipEmptyParts);
}

QStringList TestBatchFailures::workFiles() const
{
    // Lists files, hidden ones included, under both work folders and all their subfolders. Folders
    // are not listed themselves, so an empty leftover folder does not show up.
    QStringList found;
    for (const char *sub : {"temp", "cache"}) {
        QDirIterator it(MyQtCustom::QCommonUtils::GetMainTempFolder(sub),
                        QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
    }
    return found;
}

void TestBatchFailures::failingInputEndsAtOnceAndSaysWhy_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("program");
    // How often `program` ran for the job (nothing at all ran when it is "").
    QTest::addColumn<int>("calls");
    QTest::addColumn<QString>("shown");

    // Each row gives the page (speech, translate, merge or soft merge), the input to build, the
    // language chosen after the texts, the program whose calls are counted and the exact status
    // text.
    QTest::newRow("text file renamed .mp4") << "speech"
                                            << "notes"
                                            << ""
                                            << "" << 0 << "Failed: Not a media file";
    QTest::newRow("video without sound") << "speech"
                                         << "silent video"
                                         << ""
                                         << "" << 0 << "Failed: No audio stream";
    QTest::newRow("empty SRT") << "translate"
                               << "empty srt"
                               << "es"
                               << "" << 0 << "Failed: The subtitle file holds no cues";
    QTest::newRow("SRT without text") << "translate"
                                      << "blank cues"
                                      << "es"
                                      << "" << 0 << "Failed: The subtitle file holds no cues";
    // Refused before the helper, which would translate the rest without it.
    QTest::newRow("SRT with a block that cannot be read")
        << "translate"
        << "damaged srt"
        << "es"
        << "" << 0
        << "Failed: damaged.srt: Line 6: cannot read the time line \"00:00:03,000 --> "
           "00:00:O4,000\"";
    // A well-formed SRT into Japanese: the helper is run exactly once.
    QTest::newRow("target language without a route")
        << "translate"
        << "srt"
        << "ja"
        << "edgetts" << 1 << "Failed: Japanese is not available offline";
    // A spoken clip into Japanese: two helper calls are expected before the row fails.
    QTest::newRow("speech translated into a language without a route")
        << "speech"
        << "spoken clip"
        << "ja"
        << "edgetts" << 2 << "Failed: Japanese is not available offline";
    QTest::newRow("merge with no subtitle") << "merge"
                                            << "video"
                                            << ""
                                            << "" << 0 << "Failed: No subtitle file chosen";
    QTest::newRow("merge of a text file renamed .mp4") << "merge"
                                                       << "notes"
                                                       << ""
                                                       << "" << 0 << "Failed: Not a media file";
    QTest::newRow("Burn-In of sound without a picture")
        << "merge"
        << "sound only"
        << ""
        << "" << 0 << "Failed: The file has no picture";
    QTest::newRow("Softcode of sound without a picture")
        << "soft merge"
        << "sound only"
        << ""
        << "" << 0 << "Failed: The file has no picture";
    // Failures that another run of the media tool meets again.
    QTest::newRow("speech of a sound track that cannot be decoded")
        << "speech"
        << "damaged sound"
        << ""
        << "ffmpeg" << 1 << "Failed: Invalid extradata size: 19";
    QTest::newRow("Burn-In into an Ogg video, which holds no H.264")
        << "merge"
        << "ogg video"
        << ""
        << "ffmpeg" << 1 << "Failed: Unsupported codec id in stream 0";
}

void TestBatchFailures::failingInputEndsAtOnceAndSaysWhy()
{
    QFETCH(QString, tool);
    QFETCH(QString, input);
    QFETCH(QString, language);
    QFETCH(QString, program);
    QFETCH(int, calls);
    QFETCH(QString, shown);

    QString path;
    // The input names below are the data rows' input column. Each branch writes or makes the file
    // the job is given.
    if (input == "notes") {
        path = m_work->filePath("notes.mp4");
        QVERIFY(TestSupport::writeFile(path, "Shopping list: milk, bread, tea.\n"));
    } else if (input == "silent video" || input == "video") {
        path = m_work->filePath("clip.mp4");
        QVERIFY(TestSupport::makeMedia(
            path, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=1"}));
    } else if (input == "sound only") {
        path = m_work->filePath("sound.mp4");
        QVERIFY(TestSupport::makeMedia(
            path, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac"}));
        // A subtitle with the same base name lies beside the sound file, as for the Ogg video
        // below.
        QVERIFY(TestSupport::writeFile(m_work->filePath("sound.srt"),
                                       "1\n00:00:00,200 --> 00:00:00,900\nHello.\n"));
    } else if (input == "damaged sound") {
        path = m_work->filePath("damaged.mkv");
        QVERIFY(MediaShapes::damagedSoundTrack(path));
    } else if (input == "ogg video") {
        path = m_work->filePath("clip.ogv");
        QVERIFY(TestSupport::makeMedia(
            path, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1", "-f", "lavfi",
                   "-i", "sine=duration=1", "-c:v", "libtheora", "-c:a", "libvorbis"}));
        // Found beside the video and chosen for it.
        QVERIFY(TestSupport::writeFile(m_work->filePath("clip.srt"),
                                       "1\n00:00:00,200 --> 00:00:00,900\nHello.\n"));
    } else if (input == "spoken clip") {
        path = m_work->filePath("talk.mp4");
        const QString speech = m_work->filePath("speech.wav");
        // flite must be installed and must exit with 0, or the row fails here.
        QCOMPARE(TestSupport::runProgram("flite", {"-t", "The house is big.", "-o", speech}), 0);
        QVERIFY(TestSupport::makeMedia(path, {"-i", speech, "-c:a", "aac"}));
    } else if (input == "empty srt") {
        path = m_work->filePath("empty.srt");
        QVERIFY(TestSupport::writeFile(path, ""));
    } else if (input == "damaged srt") {
        path = m_work->filePath("damaged.srt");
        QVERIFY(TestSupport::writeFile(path, "1\n00:00:01,000 --> 00:00:02,000\nHello.\n\n"
                                             "2\n00:00:03,000 --> 00:00:O4,000\nBye.\n"));
    } else if (input == "blank cues") {
        path = m_work->filePath("blank.srt");
        QVERIFY(TestSupport::writeFile(path, "1\n00:00:01,000 --> 00:00:02,000\n\n\n"));
    } else {
        path = m_work->filePath("talk.srt");
        QVERIFY(TestSupport::writeFile(path, "1\n00:00:01,000 --> 00:00:02,000\nHello.\n\n"));
    }
    // entryList with QDir::Files sees only this level. log/calls.log and its folder therefore
    // never count, and only a new file beside the input changes the list.
    const QStringList before = QDir(m_work->path()).entryList(QDir::Files);

    // "merge" and "soft merge" both use the merge page; they differ only in g_MergeSoftcodeMode
    // below.
    if (tool == "speech")
        m_page = std::make_unique<GenVideoSubtitlesWidget>();
    else if (tool == "translate")
        m_page = std::make_unique<TranstalteSubtitlesWidget>();
    else
        m_page = std::make_unique<MergeVideoSubtitleWidget>();
    m_page->resize(1100, 640);
    m_page->show();
    m_page->layoutWidgets();
    m_page->updateStyleSheet();
    m_page->retranslateUi();
    g_MergeSoftcodeMode = tool == "soft merge";
    // Chosen after the texts, which reset the pages' language choices.
    if (tool == "speech")
        g_GenVideoLanguage = language;
    else if (tool == "translate")
        g_TranslateLanguage = language;
    // The translate page takes the path at once. The other pages fill their list later, so the
    // test waits until the one row appears.
    if (tool == "translate") {
        m_page->addItemsFromPaths({path});
    } else {
        m_page->addFiles({path});
        QVERIFY(FakePrograms::waitUntil([&] { return m_page->items().size() == 1; }));
    }
    // value(0) gives null on an empty list, which the next check catches.
    VoiceData *item = m_page->items().value(0);
    QVERIFY(item);
    // Only the job's programs count, not the probe's look at the file.
    QFile::remove(m_work->filePath("log/calls.log"));

    // The spy is set up before the start, so the finish signal cannot be missed.
    QSignalSpy ends(item, &VoiceData::convertfinished);
    m_page->convertButton_slots();
    // The test waits first for the finish signal, then until the row has settled. Only after both
    // is the count checked, so a second finish would show.
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    QVERIFY(FakePrograms::waitUntilSettled(item));
    // Exactly one finish: the job was not retried.
    QCOMPARE(ends.count(), 1);
    QCOMPARE(item->state, int(VoiceData::StateFailed));

    // With no program named, the log must be empty, so not even a wrapper ran. Otherwise only
    // lines starting with the name and a space count: for "edgetts", the line "edgetts --x" counts
    // and every ffmpeg line is ignored.
    if (program.isEmpty()) {
        QCOMPARE(this->calls(), QStringList());
    } else {
        QStringList ran;
        for (const QString &call : this->calls()) {
            if (call.startsWith(program + ' '))
                ran << call;
        }
        QCOMPARE(ran.size(), calls);
    }

    // The row's widget is found through its item. The text and the tooltip must both hold the full
    // reason.
    auto *row = qobject_cast<VoiceItemWidget *>(m_page->itemList->searchMyTableItemWidget(item));
    QVERIFY(row);
    QCOMPARE(row->statusLabel->text(), shown);
    QCOMPARE(row->statusLabel->toolTip(), shown);

    // No output beside the input, nothing of the job in the work folders.
    QCOMPARE(QDir(m_work->path()).entryList(QDir::Files), before);
    // No job file may stay under the temp or cache work folders.
    QCOMPARE(workFiles(), QStringList());
}

void TestBatchFailures::staleWorkFilesGoAtStartUp()
{
    const QString temp = MyQtCustom::QCommonUtils::GetMainTempFolder("temp");
    const QString cache = MyQtCustom::QCommonUtils::GetMainTempFolder("cache");
    QVERIFY(!temp.isEmpty() && !cache.isEmpty());
    // The stale and kept names are built from the hash of one path.
    const QString md5 = MyQtCustom::QCommonUtils::GetStringMD5("/videos/talk.mp4");
    // Rows and the editor's jobs name theirs with the process id and a
    // number: those of a program that has gone are stale, this one's are not.
    const QString dead = "-" + QString::number(QCoreApplication::applicationPid() + 1) + "-";
    const QString own = "-" + QString::number(QCoreApplication::applicationPid()) + "-";
    // Names of the full hash with a plain extension, and names that carry another process id, must
    // all go.
    const QStringList stale{temp + "/" + md5 + ".wav",
                            temp + "/" + md5 + ".part.srt",
                            temp + "/" + md5 + ".part.json.tmp",
                            cache + "/" + md5 + ".ass",
                            temp + "/" + md5 + dead + "1.wav",
                            temp + "/" + md5 + dead + "row2.part.srt",
                            cache + "/" + md5 + dead + "row2.ass",
                            cache + "/" + md5 + dead + "row2.log",
                            temp + "/tmptranslate" + dead + "3.srt",
                            temp + "/tmptranslate" + dead + "4.json.tmp"};
    // Each kept name lacks one part of the stale pattern: no hash, an extension other than the
    // stale ones, a hash one character short, no process id, another prefix, or this process's own
    // id.
    const QStringList kept{temp + "/notes.txt",
                           cache + "/" + md5 + ".png",
                           temp + "/" + md5.left(31) + ".wav",
                           temp + "/tmptranslate.srt",
                           temp + "/mytranslate" + dead + "3.srt",
                           temp + "/" + md5 + own + "row1.wav",
                           cache + "/" + md5 + own + "row1.srt",
                           cache + "/" + md5 + own + "row1.log",
                           temp + "/tmptranslate" + own + "2.json"};
    for (const QString &path : stale + kept)
        QVERIFY(TestSupport::writeFile(path, "left"));
    // A folder with a stale-looking name must go as well, as the check after the sweep shows.
    QVERIFY(QDir().mkpath(temp + "/" + md5 + ".part.srt.engine"));

    VoiceData::removeStaleWorkFiles();
    for (const QString &path : stale)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    QVERIFY(!QFileInfo::exists(temp + "/" + md5 + ".part.srt.engine"));
    for (const QString &path : kept)
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));

    // Once the program runs, files of its own jobs are no longer stale.
    QVERIFY(TestSupport::writeFile(stale.first(), "running job"));
    VoiceData::removeStaleWorkFiles();
    QVERIFY(QFileInfo::exists(stale.first()));
}

// QTEST_MAIN creates the application and runs the private slots in turn. The .moc include is
// needed because the Q_OBJECT class sits in this .cpp file.
QTEST_MAIN(TestBatchFailures)
#include "tst_batchfailures.moc"
