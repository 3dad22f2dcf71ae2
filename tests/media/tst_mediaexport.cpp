// The video export on a real timeline panel: the options taken from the main
// media, the proposed file, the engine's export behind the progress dialog,
// and how a finished, stopped or failed export is told; the progress dialog
// itself.

#include "MediaTestSupport.h"

#include "DiskFaults.h"
#include "TestSupport.h"
#include "common/QCommonUtils.h"
#include "common/WholeFile.h"
#include "engine/CConvertInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/VACoderINFO.h"
#include "media/LoadingMedia2ProgressWidget.h"
#include "media/MediaObject.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "widgets/LabelButton.h"
#include "widgets/ModalResponder.h"

#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProgressBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>

using MediaTest::chooseFile;
using MediaTest::readAll;
using MyQtCustom::ModalResponder;
using MyQtCustom::QCommonUtils;

// Runs MediaObject's video export and its subtitle exports on a real timeline panel, and
// LoadingMedia2ProgressWidget on its own. init gives each test a fresh work folder and
// MediaFixture, and cleanup deletes them, while initTestCase makes the source clip once for the
// whole run. exportVideo runs its own event loops, so the dialogs it opens are answered in order
// by a ModalResponder queued before the call, and timers sample the progress dialog from inside
// those loops. main also serves as the frozen child process of the killed-export test.
// Q_DECLARE_METATYPE lets VACoderINFO be a QTest data column.
Q_DECLARE_METATYPE(MyUtilsDecoder::VACoderINFO)

namespace {

// main compares its first argument with this marker and, on a match, runs exportUntilFrozen
// instead of the tests; DiskFaults::startUntilHeld passes it when starting the child.
const char kChildMode[] = "--export-until-frozen";

// The child: imports `clip` and exports it as `output`, frozen by the
// export's first write past 16 KiB until it is killed.
int exportUntilFrozen(int argc, char *argv[])
{
    // The child is a process of its own, so it builds its own application, resources, names and
    // fixture before it can import.
    QApplication application(argc, argv);
    const QString clip = QString::fromLocal8Bit(argv[2]);
    const QString output = QString::fromLocal8Bit(argv[3]);
    TimelineTest::initResources();
    // These are the same organization and application names the test process sets, so both
    // processes read the same settings.
    QCommonUtils::InitName("Velmorin", "Halcrest");
    QTemporaryDir project;
    MediaTest::MediaFixture fixture(project.filePath("Projects/Killed"));
    ModalResponder responder;
    // Declines the one question the import asks after loading a clip that has no subtitle file
    // beside it.
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    fixture.media.importMedia(clip);
    // Exit code 2 tells the parent that the import failed, as distinct from 1, an export that ran
    // to its end.
    if (!VESDKManager::CMediaManagerInterface::getInstance()->getMainVideoItem())
        return 2;
    // From here on, any write past 16 KiB blocks, so the exportVideo below never returns and the
    // parent kills the process while the export's work file is on disk.
    DiskFaults::freezeWritesPast(16 * 1024);
    responder.answerNext(chooseFile(output));
    fixture.media.exportVideo();
    // An export that ended was not caught part way.
    return 1;
}

// The streams of a media file as ffprobe reports them.
QJsonObject probe(const QString &path)
{
    // If ffprobe fails or prints no JSON, fromJson gives a null document whose object() is empty,
    // so every later lookup yields an empty value and the comparisons fail instead of crashing.
    QString output;
    TestSupport::runProgram(
        "ffprobe", {"-v", "error", "-print_format", "json", "-show_streams", "-show_format", path},
        &output);
    return QJsonDocument::fromJson(output.toUtf8()).object();
}

// Returns the first stream whose codec_type matches, or an empty object when there is none, so a
// missing audio or video stream shows up as failed comparisons.
QJsonObject stream(const QJsonObject &probed, const QString &type)
{
    for (const QJsonValue &value : probed.value("streams").toArray())
        if (value.toObject().value("codec_type").toString() == type)
            return value.toObject();
    return QJsonObject();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, calling init before each test and
// cleanup after it; a _data slot supplies the rows of the test of the same name.
class TestMediaExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void optionsFromTheMainMedia_data();
    void optionsFromTheMainMedia();
    void exportsTheClipWithRisingProgress();
    void proposalBesideTheMedia_data();
    void proposalBesideTheMedia();
    void withoutMediaTheFolderIsRemembered();
    void encoderThatCannotOpenIsReported();
    void exportOntoTheProjectsOwnFilesIsRefused_data();
    void exportOntoTheProjectsOwnFilesIsRefused();
    void interruptedExportLeavesTheTargetAsItWas_data();
    void interruptedExportLeavesTheTargetAsItWas();
    void exportToANameNearTheLongest();
    void endOfTheProgramStopsTheExport();
    void exportKilledPartWayIsClearedByTheNextExport();
    void progressDialogIgnoresEscAndClose();
    void progressDialogDrags();

private:
    // Imports the clip, declining the question that follows, and checks that exactly that one
    // dialog came and that the engine now has a main video item.
    void importClip(const QString &path);
    // The hidden work files of video exports left in the work folder.
    QStringList leftOverWorkFiles() const;

    // Holds clip.mp4 for the whole run; it is never deleted between tests.
    QTemporaryDir m_dir;
    QString m_clip;
    // init replaces it for each test, and the reset deletes the previous folder, so the work files
    // of one test never show up in the next.
    QScopedPointer<QTemporaryDir> m_work;
    // Owned here: deleted in cleanup, or earlier by endOfTheProgramStopsTheExport, which then
    // clears both pointers so that cleanup deletes nothing twice.
    MediaTest::MediaFixture *m_fixture = nullptr;
    MediaObject *m_media = nullptr;
};

// The clip is 320x240 at 25 frames a second, 3 seconds long, with a 440 Hz stereo AAC track at
// 44.1 kHz; exportsTheClipWithRisingProgress expects exactly these values in its export.
void TestMediaExport::initTestCase()
{
    TimelineTest::initResources();
    QCommonUtils::InitName("Velmorin", "Halcrest");
    QVERIFY(m_dir.isValid());
    m_clip = m_dir.filePath("clip.mp4");
    QVERIFY(TestSupport::makeMedia(
        m_clip, {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=3", "-f", "lavfi",
                 "-i", "sine=f=440:duration=3:sample_rate=44100", "-ac", "2", "-c:v", "libx264",
                 "-preset", "ultrafast", "-c:a", "aac", "-shortest"}));
}

void TestMediaExport::init()
{
    m_work.reset(new QTemporaryDir);
    // The project is named Holiday, which gives the proposed name Holiday.mp4 when there is no
    // media, and its project/project.tlconf file is the project file that one refusal row targets.
    m_fixture = new MediaTest::MediaFixture(m_work->filePath("Projects/Holiday"));
    m_media = &m_fixture->media;
}

void TestMediaExport::cleanup()
{
    // Deleting the fixture is how a test ends the media object; endOfTheProgramStopsTheExport
    // depends on that deletion to remove a stopped export's work file.
    delete m_fixture;
    m_fixture = nullptr;
    m_media = nullptr;
}

void TestMediaExport::importClip(const QString &path)
{
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    m_media->importMedia(path);
    QVERIFY(responder.allAnswered());
    QVERIFY(VESDKManager::CMediaManagerInterface::getInstance()->getMainVideoItem());
}

// Looks only at the top of the work folder; an export into a subfolder must list its hidden files
// itself, as exportKilledPartWayIsClearedByTheNextExport does.
QStringList TestMediaExport::leftOverWorkFiles() const
{
    // Whatever their shape: every hidden file there is one.
    return QDir(m_work->path()).entryList({".*"}, QDir::Files | QDir::Hidden);
}

// Each row feeds one VACoderINFO to fillConvertOpts and lists the options it must give. In every
// row, channels come out as 2 and bits as 16, whatever the input holds.
void TestMediaExport::optionsFromTheMainMedia_data()
{
    QTest::addColumn<bool>("withInfo");
    QTest::addColumn<MyUtilsDecoder::VACoderINFO>("info");
    QTest::addColumn<QList<int>>("expected");
    // expected: width, height, rate num, rate den, video bit rate, sample rate,
    // audio bit rate, channels, bits, no audio

    MyUtilsDecoder::VACoderINFO none;
    // withInfo false makes the test pass nullptr, which gives the defaults: 1920x1080 at 10/1,
    // video 256000, audio 48000 Hz at 32000, with audio enabled.
    QTest::newRow("no media") << false << none
                              << QList<int>{1920, 1080, 10, 1, 256000, 48000, 32000, 2, 16, 0};

    MyUtilsDecoder::VACoderINFO hd;
    hd.bVideoStream = 1;
    hd.Width = 1280;
    hd.Height = 720;
    hd.FrameRateNum = 30000;
    hd.FrameRateDen = 1001;
    hd.VideoBitRate = 4000000;
    hd.bAudioStream = 1;
    hd.SampleRate = 44100;
    hd.AudioBitRate = 128000;
    hd.nChannel = 6;
    // 29.97 frames a second is kept as the exact fraction 30000/1001, and 6 channels are cut to 2.
    QTest::newRow("720p at 29.97 with 44.1 kHz")
        << true << hd << QList<int>{1280, 720, 30000, 1001, 4000000, 44100, 128000, 2, 16, 0};

    MyUtilsDecoder::VACoderINFO low = hd;
    low.VideoBitRate = 100000;
    low.SampleRate = 8000;
    low.AudioBitRate = 16000;
    // Rates below their floors are raised: video 100000 becomes 256000, a sample rate of 8000
    // becomes 22050, and audio 16000 becomes 32000.
    QTest::newRow("low rates are raised")
        << true << low << QList<int>{1280, 720, 30000, 1001, 256000, 22050, 32000, 2, 16, 0};

    MyUtilsDecoder::VACoderINFO silent = hd;
    silent.bAudioStream = 0;
    // Without an audio stream, audio is disabled and its rates fall back to 48000 and 32000, even
    // though the info still holds 44100 and 128000.
    QTest::newRow("no audio stream")
        << true << silent << QList<int>{1280, 720, 30000, 1001, 4000000, 48000, 32000, 2, 16, 1};

    MyUtilsDecoder::VACoderINFO audioOnly;
    audioOnly.bAudioStream = 1;
    audioOnly.SampleRate = 16000;
    audioOnly.AudioBitRate = 64000;
    // Only audio values are set, so the video options take their defaults, the 16000 Hz sample
    // rate is raised to 22050, and the 64000 audio rate is kept.
    QTest::newRow("audio only") << true << audioOnly
                                << QList<int>{1920, 1080, 10, 1, 256000, 22050, 64000, 2, 16, 0};

    MyUtilsDecoder::VACoderINFO noRate = hd;
    noRate.FrameRateNum = 0;
    noRate.FrameRateDen = 0;
    // A 0/0 frame rate becomes 25/1, while every other value of the 720p row stays.
    QTest::newRow("frame rate 0 becomes 25")
        << true << noRate << QList<int>{1280, 720, 25, 1, 4000000, 44100, 128000, 2, 16, 0};

    MyUtilsDecoder::VACoderINFO empty;
    // Information with neither stream gives the no-media defaults, except that audio is disabled.
    QTest::newRow("information without streams")
        << true << empty << QList<int>{1920, 1080, 10, 1, 256000, 48000, 32000, 2, 16, 1};
}

void TestMediaExport::optionsFromTheMainMedia()
{
    QFETCH(bool, withInfo);
    QFETCH(MyUtilsDecoder::VACoderINFO, info);
    QFETCH(QList<int>, expected);
    VESDKManager::ConvertOpts options;
    // fillConvertOpts is static and takes the info by pointer, so the nullptr case needs no media
    // object.
    MediaObject::fillConvertOpts(withInfo ? &info : nullptr, &options);
    const QList<int> actual{options.Width,        options.Height,       options.FrameRateNum,
                            options.FrameRateDen, options.VideoBitRate, options.SampleRate,
                            options.AudioBitRate, options.Channels,     options.BitsPerSample,
                            options.AudioDisable};
    QCOMPARE(actual, expected);
    // The container and codecs do not depend on the input: every row gives mp4, libx264 and aac,
    // with video enabled.
    QCOMPARE(QString::fromStdString(options.FormatName), QString("mp4"));
    QCOMPARE(QString::fromStdString(options.VideoCodec), QString("libx264"));
    QCOMPARE(QString::fromStdString(options.AudioCodec), QString("aac"));
    QCOMPARE(options.VideoDisable, 0);
}

void TestMediaExport::exportsTheClipWithRisingProgress()
{
    importClip(m_clip);
    // The subtitle runs from 0.5 to 2.5 seconds, in the microsecond units that the subtitle row
    // uses elsewhere, and lies inside the 3 second clip.
    TimelineTest::addSubtitle(m_fixture->subtitleLine(), "Burnt in", 500000, 2500000);
    // An earlier export that the user agrees to replace.
    const QString output = m_work->filePath("out.mp4");
    QVERIFY(TestSupport::writeFile(output, "an older export"));
    // Mode 0640 on the older file: after the export replaces it, the new file must carry the same
    // mode. On Unix the User flags read back as the Owner flags for the file's owner, which is why
    // they appear in the expected value.
    QVERIFY(QFile::setPermissions(output, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QList<int> bar;
    QTimer watch;
    // m_exportProgress exists only while the export runs, so this timer records the bar only from
    // inside exportVideo's own loop.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (m_media->m_exportProgress)
            bar << m_media->m_exportProgress->progressBar()->value();
    });
    watch.start(10);
    ModalResponder responder;
    // Three modal dialogs come in order: the file chooser, the file dialog's question about
    // replacing the existing file, and the result message, which is the third seen text.
    responder.answerNext(chooseFile(output));
    responder.answerNext(ModalResponder::clickButtonWithText("&Yes"));
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    m_media->exportVideo();
    watch.stop();
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    QVERIFY(responder.seenTexts().value(2).contains("Conversion succeeded."));
    QCOMPARE(QFile::permissions(output), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                             QFile::WriteUser | QFile::ReadGroup);
    // The export is written to a hidden work file first, and none may be left once it is done.
    QCOMPARE(leftOverWorkFiles(), QStringList());
    QCOMPARE(m_media->m_exportFile, output);
    // Once the export ends, the progress dialog is gone and its pointer cleared.
    QVERIFY(!m_media->m_exportProgress);
    QVERIFY(!bar.isEmpty());
    // The bar samples must never fall, and the last one must be above 5000.
    QVERIFY(std::is_sorted(bar.begin(), bar.end()));
    QVERIFY2(bar.last() > 5000, qPrintable(QString::number(bar.last())));

    const QJsonObject probed = probe(output);
    const QJsonObject video = stream(probed, "video");
    const QJsonObject audio = stream(probed, "audio");
    QCOMPARE(video.value("codec_name").toString(), QString("h264"));
    QCOMPARE(video.value("width").toInt(), 320);
    QCOMPARE(video.value("height").toInt(), 240);
    QCOMPARE(video.value("r_frame_rate").toString(), QString("25/1"));
    QCOMPARE(audio.value("codec_name").toString(), QString("aac"));
    QCOMPARE(audio.value("sample_rate").toString(), QString("44100"));
    QCOMPARE(audio.value("channels").toInt(), 2);
    // ffprobe reports the duration as a string; the export must match the clip's 3 seconds within
    // 0.1 s.
    const double duration =
        probed.value("format").toObject().value("duration").toString().toDouble();
    QVERIFY2(qAbs(duration - 3.0) <= 0.1, qPrintable(QString::number(duration)));
}

void TestMediaExport::proposalBesideTheMedia_data()
{
    QTest::addColumn<QString>("media");
    QTest::addColumn<QString>("proposal");
    // The folder name contains a dot and "mov", so only the file's own extension may be swapped
    // for mp4; the media is an mp4 clip copied under a mkv name.
    QTest::newRow("other extension") << "in.folder.mov/take.mkv"
                                     << "in.folder.mov/take.mp4";
    // The proposed name would be the media itself, so "-0" is appended before the extension.
    QTest::newRow("the media itself exists") << "in.folder.mov/clip.mp4"
                                             << "in.folder.mov/clip-0.mp4";
}

void TestMediaExport::proposalBesideTheMedia()
{
    QFETCH(QString, media);
    QFETCH(QString, proposal);
    const QString path = m_work->filePath(media);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(QFile::copy(m_clip, path));
    importClip(path);
    QString offered;
    ModalResponder responder;
    // Reads the name the file dialog preselects, then rejects the dialog, so no export runs.
    responder.answerNext([&offered](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        offered = dialog->selectedFiles().value(0);
        dialog->reject();
    });
    // A rejected dialog must leave the remembered export file untouched, here the marker "kept".
    m_media->m_exportFile = "kept";
    m_media->exportVideo();
    QVERIFY(responder.allAnswered());
    QCOMPARE(offered, m_work->filePath(proposal));
    QCOMPARE(m_media->m_exportFile, QString("kept"));
}

// With no media, the proposal is the project name placed in the folder remembered under
// "lastexportfolder"; the folder of the file chosen then replaces that setting, saved with a
// trailing slash.
void TestMediaExport::withoutMediaTheFolderIsRemembered()
{
    QSettings(QCommonUtils::OrganizationName(), QCommonUtils::ApplicationName())
        .setValue("lastexportfolder", m_work->path());
    QVERIFY(QDir().mkpath(m_work->filePath("chosen")));
    QString offered;
    ModalResponder responder;
    responder.answerNext(chooseFile(m_work->filePath("chosen/empty.mp4"), &offered));
    // An empty timeline finishes at once.
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    m_media->exportVideo();
    QVERIFY(responder.allAnswered());
    QCOMPARE(offered, m_work->filePath("Holiday.mp4"));
    QCOMPARE(QCommonUtils::GetUserUsedPath("lastexportfolder"), m_work->filePath("chosen") + "/");
    // The empty timeline's export still shows a result message, declined above, and leaves no
    // progress dialog behind.
    QVERIFY(!m_media->m_exportProgress);
}

void TestMediaExport::encoderThatCannotOpenIsReported()
{
    importClip(m_clip);
    ModalResponder responder;
    // The folder must exist for the dialog to accept the path. invokeMethod calls accept directly
    // on this thread, so the folder is removed only after the choice is made and before the
    // encoder opens the file.
    responder.answerNext([this](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        // The folder is gone by the time the export starts.
        QVERIFY(QDir().mkpath(m_work->filePath("gone")));
        dialog->selectFile(m_work->filePath("gone/out.mp4"));
        QMetaObject::invokeMethod(dialog, "accept");
        QDir(m_work->filePath("gone")).removeRecursively();
    });
    responder.answerNext(ModalResponder::clickButtonWithText("Yes"));
    m_media->exportVideo();
    QVERIFY(responder.allAnswered());
    // The second seen text is the error message: it names the path and carries the system's "No
    // such file or directory".
    const QString told = responder.seenTexts().value(1);
    QVERIFY2(told.contains("conversion error.") && told.contains("gone/out.mp4") &&
                 told.contains("No such file or directory"),
             qPrintable(told));
    QVERIFY(!m_media->m_exportProgress);
    // The chosen path is remembered even though the export failed.
    QCOMPARE(m_media->m_exportFile, m_work->filePath("gone/out.mp4"));
}

void TestMediaExport::exportOntoTheProjectsOwnFilesIsRefused_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("target");
    // Targets are relative to the work folder: the media itself, a symbolic link to it, a path
    // that reaches it through "..", and the project's own file.
    QTest::newRow("video onto the media") << "video"
                                          << "source.mp4";
    QTest::newRow("video through a link to the media") << "video"
                                                       << "link.mp4";
    QTest::newRow("video onto the media by a longer way") << "video"
                                                          << "Projects/../source.mp4";
    QTest::newRow("video onto a file of the project folder")
        << "video"
        << "Projects/Holiday/project/project.tlconf";
    QTest::newRow("SRT onto the media") << "srt"
                                        << "source.mp4";
    QTest::newRow("ASS through a link to the media") << "ass"
                                                     << "link.mp4";
    QTest::newRow("text onto a file of the project folder")
        << "txt"
        << "Projects/Holiday/project/project.tlconf";
}

// Writing the export would empty the file it reads from: the export is
// refused with the reason, and the file keeps every byte.
void TestMediaExport::exportOntoTheProjectsOwnFilesIsRefused()
{
    QFETCH(QString, format);
    QFETCH(QString, target);
    const QString source = m_work->filePath("source.mp4");
    QVERIFY(QFile::copy(m_clip, source));
    // link.mp4 points at the media, so a refusal must see through links, not compare path text.
    QVERIFY(QFile::link(source, m_work->filePath("link.mp4")));
    const QString trackFile = m_work->filePath("Projects/Holiday/project/project.tlconf");
    QVERIFY(QDir().mkpath(QFileInfo(trackFile).path()));
    // The project file gets the content "[]" so that the byte comparison before and after has
    // something to lose.
    QVERIFY(TestSupport::writeFile(trackFile, "[]"));
    importClip(source);
    // A cue on the subtitle row gives the SRT, ASS and text exports something to write.
    TimelineTest::addSubtitle(m_fixture->subtitleLine(), "Words", 0, 1000000);
    const QString path = m_work->filePath(target);
    const QByteArray before = readAll(path);
    QVERIFY(!before.isEmpty());

    ModalResponder responder;
    responder.answerNext(chooseFile(path));
    // The dialog's own question before replacing a file, then the refusal.
    responder.answerNext(ModalResponder::clickButtonWithText("&Yes"));
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    // Any format other than video, srt and ass goes to the text export.
    if (format == "video")
        m_media->exportVideo();
    else if (format == "srt")
        m_media->exportSRT();
    else if (format == "ass")
        m_media->exportASS();
    else
        m_media->exportTXT();
    // The target keeps every byte, and so does the media; for the link row the link reads through
    // to the media.
    QCOMPARE(readAll(path), before);
    QCOMPARE(readAll(source), readAll(m_clip));
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    const QString told = responder.seenTexts().join(" | ");
    QVERIFY2(told.contains("one of this project's own files") &&
                 told.contains(QFileInfo(path).fileName()),
             qPrintable(told));
    // A refused export must never also report success, nor leave a progress dialog or work file.
    QVERIFY(!told.contains("Conversion succeeded"));
    QVERIFY(!m_media->m_exportProgress);
    QCOMPARE(leftOverWorkFiles(), QStringList());
}

void TestMediaExport::interruptedExportLeavesTheTargetAsItWas_data()
{
    QTest::addColumn<bool>("cancel");
    // The room files have on the disk while the export runs (not cancelled).
    QTest::addColumn<int>("room");
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("button");
    // The cancel rows expect "OK" on the message; the failure rows expect the error text and
    // answer "Yes".
    QTest::newRow("cancelled, new file") << true << 0 << QByteArray() << "The export was cancelled."
                                         << "OK";
    QTest::newRow("cancelled, replacing a file")
        << true << 0 << QByteArray("the user's earlier video") << "The export was cancelled."
        << "OK";
    QTest::newRow("failed writing, replacing a file")
        << false << 16 * 1024 << QByteArray("the user's earlier video")
        << "conversion error.<br>Writing the video failed: File too large. No file was replaced."
        << "Yes";
    QTest::newRow("no room for the file's start, replacing a file")
        << false << 0 << QByteArray("the user's earlier video")
        << "conversion error.<br>The video encoder could not start: File too large"
        << "Yes";
}

// The export is written beside its target and put in its place only when
// complete: a cancelled or failed export destroys nothing.
void TestMediaExport::interruptedExportLeavesTheTargetAsItWas()
{
    QFETCH(bool, cancel);
    QFETCH(int, room);
    QFETCH(QByteArray, existing);
    QFETCH(QString, told);
    QFETCH(QString, button);
    // The 60 second, 640x360 clip leaves time to press cancel while the export runs; only the
    // cancel rows import it, since the failure rows need only the short clip.
    const QString longer = m_work->filePath("longer.mp4");
    QVERIFY(TestSupport::makeMedia(longer, {"-f", "lavfi", "-i",
                                            "testsrc2=size=640x360:rate=25:duration=60", "-c:v",
                                            "libx264", "-preset", "ultrafast"}));
    importClip(cancel ? longer : m_clip);
    const QString output = m_work->filePath("interrupted.mp4");
    // An empty existing value means no file is there beforehand, so no replace question comes
    // either.
    if (!existing.isEmpty())
        QVERIFY(TestSupport::writeFile(output, existing));
    QTimer cancelTimer;
    // Presses cancel once the bar has left 0, so the export has surely begun writing, and stops
    // the timer first so the button is pressed only once.
    connect(&cancelTimer, &QTimer::timeout, this, [&] {
        if (m_media->m_exportProgress && m_media->m_exportProgress->progressBar()->value() > 0) {
            cancelTimer.stop();
            ModalResponder::click(m_media->m_exportProgress->cancelButton());
        }
    });
    ModalResponder responder;
    responder.answerNext(chooseFile(output));
    if (!existing.isEmpty())
        responder.answerNext(ModalResponder::clickButtonWithText("&Yes"));
    // The last dialog is the message telling how the export ended.
    responder.answerNext(ModalResponder::clickButtonWithText(button));
    if (cancel) {
        cancelTimer.start(10);
        m_media->exportVideo();
    } else {
        // Files stop growing at `room` bytes: the encoder fails part of the
        // way, or as it writes the file's start.
        const TestSupport::FileSizeLimit limit(room);
        QVERIFY(limit.isActive());
        m_media->exportVideo();
    }
    // A new target must not appear, and an existing one must keep its content byte for byte.
    if (existing.isEmpty())
        QVERIFY(!QFile::exists(output));
    else
        QCOMPARE(readAll(output), existing);
    QVERIFY(responder.allAnswered());
    const QString seen = responder.seenTexts().join(" | ");
    QVERIFY2(seen.contains(told) && !seen.contains("Conversion succeeded"), qPrintable(seen));
    QCOMPARE(leftOverWorkFiles(), QStringList());
}

void TestMediaExport::exportToANameNearTheLongest()
{
    // 251 bytes: the system takes the name, and the export's work file
    // beside it must fit as well.
    importClip(m_clip);
    // 247 characters plus ".mp4" make the 251 byte name.
    const QString output = m_work->filePath(QString(247, 'e') + ".mp4");
    ModalResponder responder;
    responder.answerNext(chooseFile(output));
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    m_media->exportVideo();
    QVERIFY(responder.allAnswered());
    // No file was replaced, so the result message is the second seen text.
    QVERIFY2(responder.seenTexts().value(1).contains("Conversion succeeded."),
             qPrintable(responder.seenTexts().join(" | ")));
    QCOMPARE(stream(probe(output), "video").value("width").toInt(), 320);
    QCOMPARE(leftOverWorkFiles(), QStringList());
}

void TestMediaExport::endOfTheProgramStopsTheExport()
{
    // The program ends while an export runs (its window is closed, or it is
    // asked to end by a signal): every event loop returns, the progress
    // dialog's too, and the media object goes with the window.
    const QString longer = m_work->filePath("longer.mp4");
    QVERIFY(TestSupport::makeMedia(longer, {"-f", "lavfi", "-i",
                                            "testsrc2=size=640x360:rate=25:duration=60", "-c:v",
                                            "libx264", "-preset", "ultrafast"}));
    importClip(longer);
    const QString output = m_work->filePath("cut short.mp4");
    QTimer end;
    connect(&end, &QTimer::timeout, this, [&] {
        if (m_media->m_exportProgress && m_media->m_exportProgress->progressBar()->value() > 0) {
            end.stop();
            // Ends the progress dialog's exec as the program's end would, rather than through the
            // cancel button.
            m_media->m_exportProgress->done(0);
        }
    });
    end.start(10);
    ModalResponder responder;
    responder.answerNext(chooseFile(output));
    m_media->exportVideo();
    QVERIFY(responder.allAnswered());
    // When exportVideo returns, the stopped export's work file is still on disk, the only hidden
    // file in the folder.
    QCOMPARE(leftOverWorkFiles().size(), 1);
    // Deleting the fixture stands for the window closing; it must remove the work file and leave
    // no output.
    delete m_fixture;
    m_fixture = nullptr;
    m_media = nullptr;
    QVERIFY(!QFile::exists(output));
    QCOMPARE(leftOverWorkFiles(), QStringList());
}

// The program is killed while it exports: its work file carries the
// program's mark, no write into the folder takes it while the export runs,
// and the next export into the folder clears it.
void TestMediaExport::exportKilledPartWayIsClearedByTheNextExport()
{
    const QString folder = m_work->filePath("exports");
    QVERIFY(QDir().mkpath(folder));
    // The exports go to a subfolder, so its hidden files are listed here; leftOverWorkFiles sees
    // only the top of the work folder.
    const auto hiddenFiles = [&folder] {
        return QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden);
    };
    QProcess child;
    QByteArray said;
    // Starts this program in child mode and returns once the child is held in its frozen write;
    // said collects the child's output for the failure message.
    QVERIFY2(DiskFaults::startUntilHeld(child, {kChildMode, m_clip, folder + "/killed.mp4"}, &said),
             said.constData());
    // The one hidden file is the child's work file, and its name must carry the mark that
    // WholeFile recognizes.
    const QStringList caught = hiddenFiles();
    QCOMPARE(caught.size(), 1);
    QVERIFY2(WholeFile::isTemporaryName(caught.first()), qPrintable(caught.first()));
    // A whole-file write into the same folder while the export is held must leave the export's
    // work file alone, so the hidden list stays as it was.
    QVERIFY(WholeFile::write(folder + "/notes.txt", "written while the export runs"));
    QCOMPARE(hiddenFiles(), caught);

    // Killing the child leaves its work file behind; the next export into the folder must clear
    // it.
    child.kill();
    QVERIFY(child.waitForFinished());
    importClip(m_clip);
    ModalResponder responder;
    responder.answerNext(chooseFile(folder + "/next.mp4"));
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    m_media->exportVideo();
    QVERIFY(responder.allAnswered());
    QVERIFY2(responder.seenTexts().value(1).contains("Conversion succeeded."),
             qPrintable(responder.seenTexts().join(" | ")));
    QCOMPARE(hiddenFiles(), QStringList());
    // The folder ends with the new export and the notes alone, listed by name.
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             QStringList({"next.mp4", "notes.txt"}));
}

void TestMediaExport::progressDialogIgnoresEscAndClose()
{
    // A fresh dialog is 640x120 with the bar at (10, 55), 620x10, and starts with the text
    // "Loading...".
    LoadingMedia2ProgressWidget dialog(&m_fixture->services().window);
    QCOMPARE(dialog.size(), QSize(640, 120));
    QCOMPARE(dialog.progressBar()->geometry(), QRect(10, 55, 620, 10));
    QCOMPARE(dialog.textLabel()->text(), QString("Loading..."));
    bool visibleAfterEsc = false;
    // Runs 50 ms into exec's loop: Esc and close must leave the dialog up, and only finish ends
    // exec, with Accepted.
    QTimer::singleShot(50, &dialog, [&] {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        visibleAfterEsc = dialog.isVisible();
        dialog.finish();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(visibleAfterEsc);
    QVERIFY(!dialog.isVisible());
}

void TestMediaExport::progressDialogDrags()
{
    LoadingMedia2ProgressWidget dialog(&m_fixture->services().window);
    dialog.move(100, 100);
    dialog.show();
    const QPoint start = dialog.pos();
    // The press at (300, 60) anchors the drag; the moves are sent as events holding the left
    // button, as a drag in progress.
    QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(300, 60));
    QMouseEvent bigJump(QEvent::MouseMove, QPointF(450, 60), Qt::NoButton, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&dialog, &bigJump);
    // A jump of 150 pixels leaves the dialog where it was.
    QCOMPARE(dialog.pos(), start);
    // The jump re-anchored: a small move from there moves the dialog.
    QMouseEvent small(QEvent::MouseMove, QPointF(460, 65), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&dialog, &small);
    // The small move of (10, 5) from the new anchor moves the dialog by exactly that much.
    QCOMPARE(dialog.pos(), start + QPoint(10, 5));
    QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(460, 65));
}

int main(int argc, char *argv[])
{
    // A call with four arguments whose first is kChildMode is the frozen child: argv[2] is the
    // clip and argv[3] the output. Any other call runs the tests.
    if (argc == 4 && std::strcmp(argv[1], kChildMode) == 0)
        return exportUntilFrozen(argc, argv);
    QApplication application(argc, argv);
    TestMediaExport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mediaexport.moc"
