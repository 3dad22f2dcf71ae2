// Valid media of the shapes that the checks of the media tool's outputs must
// take as they are, through the batch pages with the real media tool and the
// real helper program: each becomes its output, and what is recognised falls
// where it is spoken.

#include "BatchPages.h"
#include "FakePrograms.h"
#include "MediaShapes.h"
#include "TestSupport.h"

#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "common/SrtFormat.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "tools/GenVideoSubtitleItemData.h"
#include "tools/GenVideoSubtitlesWidget.h"
#include "tools/MergeVideoSubtitleData.h"
#include "tools/MergeVideoSubtitleWidget.h"

#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A subtitle track of the source's own, and the font it is drawn with.
const QByteArray kOwnSubtitles =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 160\nPlayResY: 120\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
    "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
    "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,12,&H00FFFFFF,&H00000000,&H00000000,&H00000000,0,0,0,0,100,100,"
    "0,0,1,1,0,2,10,10,10,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:00.20,0:00:01.50,Default,,0,0,0,,OWN WORDS\n";
const char *const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One value of each stream of `path` ("0,1" for the default flags), by ffprobe.
QString streamValues(const QString &path, const QString &select, const QString &entry)
{
    QString output;
    TestSupport::runProgram(
        "ffprobe",
        {"-v", "error", "-select_streams", select, "-show_entries", entry, "-of", "csv=p=0", path},
        &output);
    return output.trimmed().split('\n').join(',');
}

// When the first packet of the streams `select` picks is due (seconds, as
// the file's clock counts), read without any look at the file's start.
double firstPacketTime(const QString &path, const QString &select)
{
    QString output;
    TestSupport::runProgram("ffprobe",
                            {"-v", "error", "-select_streams", select, "-read_intervals", "%+#1",
                             "-show_entries", "packet=pts_time", "-of", "csv=p=0", path},
                            &output);
    bool ok = false;
    // A packet's side data adds empty fields after its time.
    const double time = output.trimmed().split('\n').value(0).section(',', 0, 0).toDouble(&ok);
    return ok ? time : -1.0;
}

// The rows of the frame at 1 s of `video` that hold light pixels (the
// captions, on a black picture): their first and last; {-1, -1} for none.
QPair<int, int> lightRows(const QString &video, const QString &png, QSize *size)
{
    if (TestSupport::runProgram(
            "ffmpeg", {"-y", "-v", "error", "-ss", "1", "-i", video, "-frames:v", "1", png}) != 0)
        return {-1, -1};
    const QImage frame = QImage(png).convertToFormat(QImage::Format_RGB32);
    *size = frame.size();
    QPair<int, int> rows{-1, -1};
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (qGray(frame.pixel(x, y)) > 160) {
                if (rows.first < 0)
                    rows.first = y;
                rows.second = y;
                break;
            }
        }
    }
    return rows;
}

} // namespace

class TestMediaShapes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void speechToTextTakesEveryValidShape_data();
    void speechToTextTakesEveryValidShape();
    void mergeTakesEveryValidShape_data();
    void mergeTakesEveryValidShape();
    void burnInOfABroadcastRecording_data();
    void burnInOfABroadcastRecording();
    void burnInPlaysWhereH264Plays_data();
    void burnInPlaysWhereH264Plays();
    void mergeKeepsTheSourcesSubtitlesAndFonts_data();
    void mergeKeepsTheSourcesSubtitlesAndFonts();
    void captionsOfAPictureAsShown_data();
    void captionsOfAPictureAsShown();
    void mergedFileMissingATrackItMeantFails_data();
    void mergedFileMissingATrackItMeantFails();
    void mergeKeepsEveryTrackWithSound_data();
    void mergeKeepsEveryTrackWithSound();
    void burnInTakesEverySettingFromThePictureItDraws_data();
    void burnInTakesEverySettingFromThePictureItDraws();
    void burnInSaysWhatTheToolSaysNeverTheCues_data();
    void burnInSaysWhatTheToolSaysNeverTheCues();

private:
    // A video of the shape a merge row names, at `path`.
    bool makeShape(const QString &shape, const QString &path);
    template <typename Page> Page *makePage(const QStringList &files)
    {
        return BatchPages::showPage<Page>(m_page, files);
    }
    QString runOnlyRow() { return BatchPages::runOnlyRow(m_page.get()); }
    // Merges `clip` with a subtitle file found beside it, in the mode given,
    // through the page; the row's status, and the merged file in `output`.
    QString mergeWithSubtitles(const QString &clip, bool softcode, QString *output);

    QTemporaryDir m_app;
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<ToolsBaseWidget> m_page;
};

void TestMediaShapes::initTestCase()
{
    halcrestInitResources();
    MyQtCustom::QCommonUtils::InitName(QStringLiteral("Velmorin"), QStringLiteral("Halcrest"));
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    QVERIFY(m_app.isValid());
    // No media tool in the application folder: the system's one runs.
    QVERIFY(QDir().mkpath(m_app.filePath("data")));
    const QString helper = TestSupport::appDir() + "/data/edgetts";
    QVERIFY(QFileInfo(helper).isExecutable());
    QVERIFY(QFile::link(helper, m_app.filePath("data/edgetts")));
    g_AppDirPath = m_app.path();
}

void TestMediaShapes::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    ToolsBaseWidget::s_outputType = 0;
    g_GenVideoLanguage.clear();
}

void TestMediaShapes::cleanup()
{
    m_page.reset();
    m_work.reset();
    g_MergeSoftcodeMode = false;
}

void TestMediaShapes::speechToTextTakesEveryValidShape_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("suffix");
    // How long after the picture the speech begins, in seconds.
    QTest::addColumn<double>("delay");
    QTest::newRow("sound 0.3 s late, MP4") << "late"
                                           << "mp4" << 0.3;
    QTest::newRow("sound 2 s late, MP4") << "late"
                                         << "mp4" << 2.0;
    QTest::newRow("sound 0.3 s late, MKV") << "late"
                                           << "mkv" << 0.3;
    QTest::newRow("sound 2 s late, MKV") << "late"
                                         << "mkv" << 2.0;
    // Transport and program streams start their clock at the first packet
    // of the streams read.
    QTest::newRow("sound 0.3 s late, MPEG-TS") << "late"
                                               << "ts" << 0.3;
    QTest::newRow("sound 2 s late, MPEG-PS") << "late"
                                             << "mpg" << 2.0;
    QTest::newRow("picture 10 s late, MPEG-TS") << "late picture"
                                                << "ts" << 0.0;
    QTest::newRow("two sound tracks, MKV") << "two tracks"
                                           << "mkv" << 0.0;
    QTest::newRow("two sound tracks, MP4") << "two tracks"
                                           << "mp4" << 0.0;
    QTest::newRow("sound alone, M4A") << "sound only"
                                      << "m4a" << 0.0;
}

void TestMediaShapes::speechToTextTakesEveryValidShape()
{
    QFETCH(QString, shape);
    QFETCH(QString, suffix);
    QFETCH(double, delay);
    const QString speech = m_work->filePath("speech.wav");
    QVERIFY(MediaShapes::speech(speech, "Hello world. The weather is nice today."));
    const qint64 spoken = MediaShapes::soundStart(speech);
    QVERIFY(spoken >= 0);
    const QString clip = m_work->filePath("talk." + suffix);
    if (shape == "late")
        QVERIFY(MediaShapes::lateSound(clip, speech, delay));
    else if (shape == "two tracks")
        QVERIFY(MediaShapes::twoSoundTracks(clip, 4, speech, 4.5));
    else if (shape == "late picture")
        QVERIFY(MediaShapes::latePicture(clip, speech));
    else
        QVERIFY(TestSupport::makeMedia(clip, {"-i", speech, "-c:a", "aac"}));
    makePage<GenVideoSubtitlesWidget>({clip});

    QCOMPARE(runOnlyRow(), QStringLiteral("Success"));
    const SrtDocument subtitles =
        SrtFormat::parse(FakePrograms::readAll(m_work->filePath("talk.srt")));
    QVERIFY(!subtitles.cues.isEmpty());
    QStringList texts;
    for (const SrtCue &cue : subtitles.cues)
        texts << cue.text;
    QVERIFY2(texts.join(' ').contains("weather", Qt::CaseInsensitive), qPrintable(texts.join(' ')));
    // The first words are heard where they are spoken in the media.
    const qint64 firstCue = subtitles.cues.first().startMs;
    const qint64 spokenInMedia = qRound64(delay * 1000) + spoken;
    QVERIFY2(qAbs(firstCue - spokenInMedia) <= 250,
             qPrintable(QString("cue at %1 ms, spoken at %2 ms").arg(firstCue).arg(spokenInMedia)));
}

bool TestMediaShapes::makeShape(const QString &shape, const QString &path)
{
    const QString picture = "testsrc=size=160x120:rate=25:duration=2";
    const QString sound = "sine=frequency=440:duration=2";
    if (shape == "two tracks") {
        const QString first = m_work->filePath("first.wav");
        return MediaShapes::tone(first, 4) && MediaShapes::twoSoundTracks(path, 4, first, 4.5);
    }
    if (shape == "cut")
        return MediaShapes::cutBetweenKeyFrames(path);
    // A fragmented MP4 whose second sound track is listed, with its
    // parameters, but holds no packet; the same with 150 chapters, kept as a
    // track of their own, so that the media tool's description of it runs far
    // longer than its lines about streams.
    if (shape == "a listed track without samples" ||
        shape == "a listed track without samples and many chapters") {
        QStringList arguments{"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", sound};
        if (shape.endsWith("chapters")) {
            QByteArray chapters = ";FFMETADATA1\n";
            for (int i = 0; i < 150; ++i)
                chapters += QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%1\nEND=%2\n"
                                           "title=Chapter %3 of a long story\n")
                                .arg(i * 13)
                                .arg(i * 13 + 13)
                                .arg(i)
                                .toUtf8();
            const QString metadata = m_work->filePath("chapters.txt");
            if (!TestSupport::writeFile(metadata, chapters))
                return false;
            arguments += QStringList{"-i", metadata, "-map_chapters", "2"};
        }
        arguments += QStringList{"-map", "0:v", "-map", "1:a", "-map", "1:a", "-c:v", "libx264",
                                 "-pix_fmt", "yuv420p", "-c:a", "aac", "-bsf:a:1", "noise=drop=1",
                                 "-movflags", "frag_keyframe+empty_moov"};
        return TestSupport::makeMedia(path, arguments);
    }
    if (shape == "three tracks")
        return TestSupport::makeMedia(
            path, {"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", sound, "-f", "lavfi", "-i",
                   "sine=frequency=660:duration=2", "-f", "lavfi", "-i",
                   "sine=frequency=880:duration=2", "-map", "0:v", "-map", "1:a", "-map", "2:a",
                   "-map", "3:a", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    if (shape == "sound 10 s late") {
        const QString tone = m_work->filePath("tone.wav");
        return MediaShapes::tone(tone, 1) && MediaShapes::lateSound(path, tone, 10);
    }
    if (shape == "two programs listed apart") {
        const QString speech = m_work->filePath("speech.wav");
        return MediaShapes::speech(speech, "Two programs share one picture.") &&
               MediaShapes::programsListedApart(path, speech);
    }
    if (shape == "a track without samples between sounds")
        return MediaShapes::emptyTrackBetweenSounds(path);
    if (shape == "two pictures in two programs")
        return MediaShapes::twoPicturesInTwoPrograms(path);
    if (shape == "a subtitle kind the tool does not know")
        return MediaShapes::unknownSubtitleTrack(path);
    if (shape == "empty sound track") {
        const QString tone = m_work->filePath("tone.wav");
        return MediaShapes::tone(tone, 2) && MediaShapes::emptySoundTrack(path, tone, 0);
    }
    if (shape == "own subtitles and a font") {
        const QString own = m_work->filePath("own.ass");
        return TestSupport::writeFile(own, kOwnSubtitles) &&
               TestSupport::makeMedia(path, {"-f",
                                             "lavfi",
                                             "-i",
                                             picture,
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             sound,
                                             "-i",
                                             own,
                                             "-attach",
                                             kFont,
                                             "-metadata:s:t",
                                             "mimetype=application/x-truetype-font",
                                             "-map",
                                             "0:v",
                                             "-map",
                                             "1:a",
                                             "-map",
                                             "2:s",
                                             "-c:v",
                                             "libx264",
                                             "-pix_fmt",
                                             "yuv420p",
                                             "-c:a",
                                             "aac",
                                             "-c:s",
                                             "ass"});
    }
    if (shape == "own text track") {
        const QString own = m_work->filePath("own.ass");
        return TestSupport::writeFile(own, kOwnSubtitles) &&
               TestSupport::makeMedia(path,
                                      {"-f",       "lavfi",   "-i",   picture, "-f",   "lavfi",
                                       "-i",       sound,     "-i",   own,     "-map", "0:v",
                                       "-map",     "1:a",     "-map", "2:s",   "-c:v", "libx264",
                                       "-pix_fmt", "yuv420p", "-c:a", "aac",   "-c:s", "mov_text"});
    }
    if (shape == "odd MPEG-4")
        return TestSupport::makeMedia(path, {"-f", "lavfi", "-i",
                                             "testsrc=size=159x119:rate=25:duration=2", "-f",
                                             "lavfi", "-i", sound, "-c:v", "mpeg4", "-c:a", "aac"});
    if (shape == "odd VP9, Opus and Vorbis")
        return TestSupport::makeMedia(
            path, {"-f",        "lavfi",    "-i",        "testsrc=size=159x119:rate=25:duration=2",
                   "-f",        "lavfi",    "-i",        sound,
                   "-f",        "lavfi",    "-i",        "sine=frequency=880:duration=2",
                   "-map",      "0:v",      "-map",      "1:a",
                   "-map",      "2:a",      "-c:v",      "libvpx-vp9",
                   "-deadline", "realtime", "-cpu-used", "8",
                   "-c:a:0",    "libopus",  "-c:a:1",    "libvorbis"});
    if (shape == "VP9 and AAC")
        return TestSupport::makeMedia(path, {"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i",
                                             sound, "-c:v", "libvpx-vp9", "-deadline", "realtime",
                                             "-cpu-used", "8", "-c:a", "aac", "-f", "matroska"});
    return TestSupport::makeMedia(path, {"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", sound,
                                         "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"});
}

void TestMediaShapes::mergeTakesEveryValidShape_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("softcode");
    // The length of the video's name before its suffix; 0 for a short one.
    QTest::addColumn<int>("nameLength");
    // What the merged file holds: each stream's kind and codec, and the
    // picture's size.
    QTest::addColumn<QString>("streams");
    QTest::newRow("Softcode into MKV, its second sound track the longer")
        << "two tracks"
        << "mkv" << true << 0 << "video:h264:160x120,audio:aac,audio:aac,subtitle:subrip";
    QTest::newRow("Softcode into MP4, its second sound track the longer")
        << "two tracks"
        << "mp4" << true << 0 << "video:h264:160x120,audio:aac,audio:aac,subtitle:mov_text";
    QTest::newRow("Burn-In keeps both sound tracks")
        << "two tracks"
        << "mp4" << false << 0 << "video:h264:160x120,audio:aac,audio:aac";
    // The track without samples is not written: the merge is done, its sound kept.
    QTest::newRow("Softcode of a fragmented MP4 listing a track without samples")
        << "a listed track without samples"
        << "mp4" << true << 0 << "video:h264:160x120,audio:aac,subtitle:mov_text";
    QTest::newRow("Burn-In of a fragmented MP4 listing a track without samples")
        << "a listed track without samples"
        << "mp4" << false << 0 << "video:h264:160x120,audio:aac";
    // Its description longer than what is kept of the tool's output: the
    // track without samples is still known as such.
    QTest::newRow("Burn-In of a fragmented MP4 listing a track without samples, 150 chapters")
        << "a listed track without samples and many chapters"
        << "mp4" << false << 0 << "video:h264:160x120,audio:aac,data:bin_data";
    QTest::newRow("Burn-In of a picture-only recording cut between key frames")
        << "cut"
        << "ts" << false << 0 << "video:h264:160x120";
    // Program A's tone is stream 3 though listed first; the empty AC-3 of
    // program B (stream 2) is left out, its sound (stream 1) kept.
    QTest::newRow("Burn-In of a broadcast mux whose programs are listed apart")
        << "two programs listed apart"
        << "ts" << false << 0 << "video:h264:160x120,audio:aac,audio:mp2";
    // Matroska cannot hold the source's track of a kind nobody knows: it is
    // left out, and the merge goes on.
    QTest::newRow("Softcode into MKV of a source with a subtitle kind the tool does not know")
        << "a subtitle kind the tool does not know"
        << "mkv" << true << 0 << "video:h264:160x120,audio:aac,subtitle:subrip";
    QTest::newRow("Burn-In into MKV of a source with a subtitle kind the tool does not know")
        << "a subtitle kind the tool does not know"
        << "mkv" << false << 0 << "video:h264:160x120,audio:aac";
    QTest::newRow("Burn-In of a recording whose sound starts 10 s after its picture")
        << "sound 10 s late"
        << "ts" << false << 0 << "video:h264:160x120,audio:aac";
    // The encoder takes even sizes only: one line more at the right and the bottom.
    QTest::newRow("Burn-In of an odd size, MPEG-4")
        << "odd MPEG-4"
        << "mp4" << false << 0 << "video:h264:160x120,audio:aac";
    // WebM holds VP9 with Opus or Vorbis, which are kept as they are.
    QTest::newRow("Burn-In of an odd size, WebM")
        << "odd VP9, Opus and Vorbis"
        << "webm" << false << 0 << "video:vp9:160x120,audio:opus,audio:vorbis";
    QTest::newRow("Burn-In of a WebM whose sound WebM cannot hold")
        << "VP9 and AAC"
        << "webm" << false << 0 << "video:vp9:160x120,audio:opus";
    // The merged file's name is 253 bytes: the system takes it, and its
    // partial name must fit as well.
    QTest::newRow("Softcode into MKV, a name near the longest")
        << "plain"
        << "mkv" << true << 247 << "video:h264:160x120,audio:aac,subtitle:subrip";
    QTest::newRow("Burn-In, a name near the longest")
        << "plain"
        << "mp4" << false << 247 << "video:h264:160x120,audio:aac";
}

void TestMediaShapes::mergeTakesEveryValidShape()
{
    QFETCH(QString, shape);
    QFETCH(QString, suffix);
    QFETCH(bool, softcode);
    QFETCH(int, nameLength);
    QFETCH(QString, streams);
    const QString base = nameLength > 0 ? QString(nameLength, 'n') : QStringLiteral("clip");
    const QString clip = m_work->filePath(base + "." + suffix);
    QVERIFY(makeShape(shape, clip));
    // Found beside the video and chosen for it.
    QVERIFY(TestSupport::writeFile(m_work->filePath(base + ".srt"),
                                   "1\n00:00:00,500 --> 00:00:02,900\nHello\n"));
    makePage<MergeVideoSubtitleWidget>({clip});
    g_MergeSoftcodeMode = softcode;

    QCOMPARE(runOnlyRow(), QStringLiteral("Success"));
    const QString output = m_work->filePath(base + "-1." + suffix);
    QCOMPARE(MediaShapes::streams(output), streams);
    QVERIFY(!QFileInfo::exists(VoiceData::partialPathFor(output)));
    QCOMPARE(QDir(m_work->path()).entryList({"*.part.*"}, QDir::Files | QDir::Hidden),
             QStringList());
}

QString TestMediaShapes::mergeWithSubtitles(const QString &clip, bool softcode, QString *output)
{
    const QFileInfo info(clip);
    if (!TestSupport::writeFile(info.path() + "/" + info.completeBaseName() + ".srt",
                                "1\n00:00:00,500 --> 00:00:01,900\nHello\n"))
        return QStringLiteral("(no subtitles)");
    makePage<MergeVideoSubtitleWidget>({clip});
    g_MergeSoftcodeMode = softcode;
    const QString status = runOnlyRow();
    *output = info.path() + "/" + info.completeBaseName() + "-1." + info.suffix();
    return status;
}

void TestMediaShapes::burnInOfABroadcastRecording_data()
{
    QTest::addColumn<QString>("shape");
    // When the late sound starts after the picture, in seconds, and which
    // sound track of the merged file it is.
    QTest::addColumn<double>("delay");
    QTest::addColumn<QString>("lateTrack");
    QTest::addColumn<QString>("streams");
    // The empty track cannot be copied; the sound that is there is kept.
    QTest::newRow("an empty second sound track") << "empty track" << 0.0 << "a:0"
                                                 << "video:h264:160x120,audio:aac";
    // The media tool's own look finds the sound: nothing more is read.
    QTest::newRow("sound 3 s late") << "late" << 3.0 << "a:0"
                                    << "video:h264:160x120,audio:aac";
    QTest::newRow("sound 10 s late and an empty second track") << "empty track" << 10.0 << "a:0"
                                                               << "video:h264:160x120,audio:aac";
    // A tone from the start and an AC-3 track 10 s and some 11 MB in: the
    // look at the late track finds it there, not where the tone starts.
    QTest::newRow("a track 10 s late beside sound from the start")
        << "late beside sound" << 10.0 << "a:1"
        << "video:h264:320x240,audio:mp2,audio:ac3";
}

void TestMediaShapes::burnInOfABroadcastRecording()
{
    QFETCH(QString, shape);
    QFETCH(double, delay);
    QFETCH(QString, lateTrack);
    QFETCH(QString, streams);
    const QString tone = m_work->filePath("tone.wav");
    QVERIFY(MediaShapes::tone(tone, 2));
    const QString clip = m_work->filePath("recording.ts");
    if (shape == "late")
        QVERIFY(MediaShapes::lateSound(clip, tone, delay));
    else if (shape == "late beside sound")
        QVERIFY(MediaShapes::lateTrackBesideSound(clip, tone));
    else
        QVERIFY(MediaShapes::emptySoundTrack(clip, tone, delay));

    QString output;
    QCOMPARE(mergeWithSubtitles(clip, false, &output), QStringLiteral("Success"));
    QCOMPARE(MediaShapes::streams(output), streams);
    // The sound still starts where it did against the picture.
    const double lead = firstPacketTime(clip, lateTrack) - firstPacketTime(clip, "v:0");
    const double merged = firstPacketTime(output, lateTrack) - firstPacketTime(output, "v:0");
    QVERIFY2(qAbs(lead - delay) < 0.1, qPrintable(QString::number(lead)));
    QVERIFY2(qAbs(merged - lead) < 0.05,
             qPrintable(QString("%1 against %2").arg(merged).arg(lead)));
}

void TestMediaShapes::burnInPlaysWhereH264Plays_data()
{
    QTest::addColumn<QStringList>("encoding");
    QTest::addColumn<QString>("size");
    QTest::newRow("10-bit H.264") << QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p10le"}
                                  << "160x120";
    QTest::newRow("10-bit HEVC, as phones record")
        << QStringList{"-c:v",        "libx265",      "-pix_fmt",
                       "yuv420p10le", "-x265-params", "log-level=error"}
        << "160x120";
    QTest::newRow("4:2:2 H.264") << QStringList{"-c:v", "libx264", "-pix_fmt", "yuv422p"}
                                 << "160x120";
    QTest::newRow("10-bit 4:4:4 H.264 of an odd size")
        << QStringList{"-c:v", "libx264", "-pix_fmt", "yuv444p10le"} << "159x119";
}

void TestMediaShapes::burnInPlaysWhereH264Plays()
{
    QFETCH(QStringList, encoding);
    QFETCH(QString, size);
    const QString clip = m_work->filePath("deep.mp4");
    QVERIFY(TestSupport::makeMedia(
        clip, QStringList{"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=25:duration=2"} +
                  encoding));
    QVERIFY(streamValues(clip, "v", "stream=pix_fmt") != "yuv420p");

    QString output;
    QCOMPARE(mergeWithSubtitles(clip, false, &output), QStringLiteral("Success"));
    QCOMPARE(streamValues(output, "v", "stream=codec_name,pix_fmt,profile"),
             QStringLiteral("h264,High,yuv420p"));
    const QStringList sides = streamValues(output, "v", "stream=width,height").split(',');
    QCOMPARE(sides.size(), 2);
    QCOMPARE(sides.at(0).toInt() % 2 + sides.at(1).toInt() % 2, 0);
}

void TestMediaShapes::mergeKeepsTheSourcesSubtitlesAndFonts_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("softcode");
    QTest::addColumn<QString>("streams");
    // The subtitle tracks' default flags, in their order (an MP4 source's
    // only track is its default one).
    QTest::addColumn<QString>("defaults");
    QTest::newRow("Softcode into MKV: the new track first, then the source's and its font")
        << "own subtitles and a font"
        << "mkv" << true
        << "video:h264:160x120,audio:aac,subtitle:subrip,subtitle:ass,attachment:ttf"
        << "1,0";
    QTest::newRow("Burn-In into MKV keeps the source's track and its font")
        << "own subtitles and a font"
        << "mkv" << false << "video:h264:160x120,audio:aac,subtitle:ass,attachment:ttf"
        << "0";
    QTest::newRow("Softcode into MP4: the new track first, then the source's")
        << "own text track"
        << "mp4" << true << "video:h264:160x120,audio:aac,subtitle:mov_text,subtitle:mov_text"
        << "1,0";
    QTest::newRow("Burn-In into MP4 keeps the source's track as it was")
        << "own text track"
        << "mp4" << false << "video:h264:160x120,audio:aac,subtitle:mov_text"
        << "1";
}

void TestMediaShapes::mergeKeepsTheSourcesSubtitlesAndFonts()
{
    QFETCH(QString, shape);
    QFETCH(QString, suffix);
    QFETCH(bool, softcode);
    QFETCH(QString, streams);
    QFETCH(QString, defaults);
    QVERIFY(QFileInfo::exists(kFont));
    const QString clip = m_work->filePath("film." + suffix);
    QVERIFY(makeShape(shape, clip));
    QString output;
    QCOMPARE(mergeWithSubtitles(clip, softcode, &output), QStringLiteral("Success"));
    QCOMPARE(MediaShapes::streams(output), streams);
    QCOMPARE(streamValues(output, "s", "stream_disposition=default"), defaults);
    // The source's words are in its track, the new ones in the new track.
    const int own = softcode ? 1 : 0;
    QString text;
    QCOMPARE(TestSupport::runProgram("ffmpeg",
                                     {"-v", "error", "-i", output, "-map",
                                      QString("0:s:%1").arg(own), "-f", "srt", "-"},
                                     &text),
             0);
    QVERIFY2(text.contains("OWN WORDS"), qPrintable(text));
    if (softcode) {
        QCOMPARE(
            TestSupport::runProgram(
                "ffmpeg", {"-v", "error", "-i", output, "-map", "0:s:0", "-f", "srt", "-"}, &text),
            0);
        QVERIFY2(text.contains("Hello") && !text.contains("OWN WORDS"), qPrintable(text));
    }
    if (streams.contains("attachment")) {
        const QString font = m_work->filePath("font.ttf");
        // The tool complains that it has no output after writing the attachment.
        TestSupport::runProgram("ffmpeg",
                                {"-v", "error", "-y", "-dump_attachment:t:0", font, "-i", output});
        QCOMPARE(TestSupport::readFile(font), TestSupport::readFile(kFont));
    }
}

void TestMediaShapes::captionsOfAPictureAsShown_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QSize>("stored");
    // The picture as the media tool draws it, and as the merged file holds it.
    QTest::addColumn<QSize>("shown");
    // A phone stores a portrait picture on its side and has it turned when shown.
    QTest::newRow("a phone's portrait picture")
        << "mp4"
        << "rotate=90" << QSize(320, 180) << QSize(180, 320);
    QTest::newRow("a phone's portrait picture turned the other way")
        << "mp4"
        << "rotate=270" << QSize(320, 180) << QSize(180, 320);
    // Remuxed into Matroska the turn is a bare tag, which the tool ignores.
    QTest::newRow("a tag the media tool does not apply")
        << "mkv"
        << "ROTATE=90" << QSize(320, 180) << QSize(320, 180);
    // An angle off the quarters is drawn turned at the stored size.
    QTest::newRow("an eighth of a turn") << "mp4"
                                         << "rotate=45" << QSize(320, 180) << QSize(320, 180);
}

// The captions of a picture shown turned are drawn for the picture as the
// media tool draws it: as tall as on the same picture stored that way.
void TestMediaShapes::captionsOfAPictureAsShown()
{
    QFETCH(QString, suffix);
    QFETCH(QString, tag);
    QFETCH(QSize, stored);
    QFETCH(QSize, shown);
    const QByteArray cue = "1\n00:00:00,000 --> 00:00:03,000\n"
                           "A caption long enough to wrap over a few lines on a narrow picture\n";
    QMap<QString, QPair<int, int>> captions;
    for (const QString &name : {QStringLiteral("plain"), QStringLiteral("tagged")}) {
        const QString clip = m_work->filePath(name + "." + suffix);
        QVERIFY(name == "plain"
                    ? MediaShapes::blackClip(clip, shown.width(), shown.height())
                    : MediaShapes::blackClip(clip, stored.width(), stored.height(), tag));
        QVERIFY(TestSupport::writeFile(m_work->filePath(name + ".srt"), cue));
        makePage<MergeVideoSubtitleWidget>({clip});
        QCOMPARE(runOnlyRow(), QStringLiteral("Success"));
        QSize size;
        captions[name] = lightRows(m_work->filePath(name + "-1." + suffix),
                                   m_work->filePath(name + ".png"), &size);
        QCOMPARE(size, shown);
        // At the bottom, where the captions go.
        QVERIFY2(captions[name].first > shown.height() / 2, qPrintable(name));
    }
    const int plain = captions["plain"].second - captions["plain"].first;
    const int tagged = captions["tagged"].second - captions["tagged"].first;
    QVERIFY2(qAbs(tagged - plain) <= 2,
             qPrintable(QString("%1 against %2 rows high").arg(tagged).arg(plain)));
}

void TestMediaShapes::mergedFileMissingATrackItMeantFails_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("suffix");
    // The sound track the media tool is kept from writing.
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("status");
    QTest::newRow("the second of two")
        << "two tracks"
        << "mp4"
        << "0:2"
        << "Failed: The merged file lacks audio track 2";
    QTest::newRow("the first of three")
        << "three tracks"
        << "mp4"
        << "0:1"
        << "Failed: The merged file lacks audio track 1";
    // The track beside it holds no sample and is rightly not written: the
    // one with sound is still meant.
    QTest::newRow("the one with sound beside one without samples")
        << "a listed track without samples"
        << "mp4"
        << "0:1"
        << "Failed: The merged file lacks audio track 1";
    // Matroska and WebM keep the track without samples listed: it does not
    // stand in for the one after it.
    for (const char *suffix : {"mkv", "webm"})
        QTest::addRow("the one after a track without samples, %s", suffix)
            << "a track without samples between sounds" << suffix << "0:3"
            << "Failed: The merged file lacks audio track 3";
}

// The media tool leaves out one of the sound tracks it was asked to write:
// the merged file has sound, but not all that was meant.
void TestMediaShapes::mergedFileMissingATrackItMeantFails()
{
    QFETCH(QString, shape);
    QFETCH(QString, suffix);
    QFETCH(QString, dropped);
    QFETCH(QString, status);
    const QString realTool = QStandardPaths::findExecutable("ffmpeg");
    QVERIFY(!realTool.isEmpty());
    // Every run is the real tool's, with one "-map" taken out of it.
    QVERIFY(FakePrograms::writeScript(m_app.filePath("ffmpeg"),
                                      QStringLiteral("held=\n"
                                                     "for argument do\n"
                                                     "  shift\n"
                                                     "  if [ -n \"$held\" ]; then\n"
                                                     "    held=\n"
                                                     "    [ \"$argument\" = %2 ] && continue\n"
                                                     "    set -- \"$@\" -map \"$argument\"\n"
                                                     "  elif [ \"$argument\" = -map ]; then\n"
                                                     "    held=1\n"
                                                     "  else\n"
                                                     "    set -- \"$@\" \"$argument\"\n"
                                                     "  fi\n"
                                                     "done\n"
                                                     "exec \"%1\" \"$@\"\n")
                                          .arg(realTool, dropped)));
    const QString clip = m_work->filePath("clip." + suffix);
    QVERIFY(makeShape(shape, clip));

    QString output;
    const QString result = mergeWithSubtitles(clip, false, &output);
    QFile::remove(m_app.filePath("ffmpeg"));
    QCOMPARE(result, status);
    QVERIFY(!QFileInfo::exists(output));
    QVERIFY(!QFileInfo::exists(VoiceData::partialPathFor(output)));
}

void TestMediaShapes::mergeKeepsEveryTrackWithSound_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("softcode");
    // A container that keeps a track without samples listed, whose track
    // after it is the longest.
    for (const char *suffix : {"mkv", "webm"}) {
        QTest::addRow("Softcode into %s", suffix) << suffix << true;
        QTest::addRow("Burn-In into %s", suffix) << suffix << false;
    }
}

// A clip listing a track without samples between two with sound is merged
// whole: both sounds are there, each as long as in the clip.
void TestMediaShapes::mergeKeepsEveryTrackWithSound()
{
    QFETCH(QString, suffix);
    QFETCH(bool, softcode);
    const QString clip = m_work->filePath("clip." + suffix);
    QVERIFY(makeShape("a track without samples between sounds", clip));
    const QList<double> lengths = MediaShapes::soundLengths(clip);
    QCOMPARE(lengths.size(), 2);
    QVERIFY2(qAbs(lengths.last() - 7.0) < 0.1, qPrintable(QString::number(lengths.last())));

    QString output;
    QCOMPARE(mergeWithSubtitles(clip, softcode, &output), QStringLiteral("Success"));
    const QList<double> merged = MediaShapes::soundLengths(output);
    QCOMPARE(merged.size(), lengths.size());
    for (int i = 0; i < merged.size(); ++i)
        QVERIFY2(qAbs(merged.at(i) - lengths.at(i)) < 0.1,
                 qPrintable(QString("track %1: %2 s against %3 s")
                                .arg(i)
                                .arg(merged.at(i))
                                .arg(lengths.at(i))));
}

void TestMediaShapes::burnInTakesEverySettingFromThePictureItDraws_data()
{
    QTest::addColumn<QString>("shape");
    // The picture drawn, as the merged file holds it: its size, its rate and
    // how many frames it has.
    QTest::addColumn<QString>("picture");
    // A broadcast mux whose first picture is listed before another at
    // another rate: every frame of the first is kept, at its own rate.
    QTest::newRow("two pictures in two programs")
        << "two pictures in two programs"
        << "192,108,25/1,200";
    QTest::newRow("one picture") << "plain"
                                 << "160,120,25/1,50";
}

void TestMediaShapes::burnInTakesEverySettingFromThePictureItDraws()
{
    QFETCH(QString, shape);
    QFETCH(QString, picture);
    const QString clip = m_work->filePath("clip.ts");
    QVERIFY(makeShape(shape, clip));
    QString output;
    QCOMPARE(mergeWithSubtitles(clip, false, &output), QStringLiteral("Success"));
    QString frames;
    TestSupport::runProgram("ffprobe",
                            {"-v", "error", "-count_frames", "-select_streams", "v:0",
                             "-show_entries", "stream=width,height,r_frame_rate,nb_read_frames",
                             "-of", "csv=p=0", output},
                            &frames);
    // A transport stream lists the picture again under its program.
    QCOMPARE(frames.split('\n', Qt::SkipEmptyParts).value(0), picture);
}

void TestMediaShapes::burnInSaysWhatTheToolSaysNeverTheCues_data()
{
    QTest::addColumn<QString>("cue");
    // What the media tool does: "whole" runs as it is, "killed" is killed
    // once it has written something, "exit 1" ends with 1 after a whole run,
    // "refused" is given an encoder preset that does not exist.
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("status");
    // How many times the merge ran: a refusal is not tried again.
    QTest::addColumn<int>("runs");
    QTest::newRow("a whole Burn-In") << "I cannot stay here"
                                     << "whole"
                                     << "Success" << 1;
    QTest::newRow("the media tool killed part way")
        << "I cannot stay here"
        << "killed"
        << "Failed: ffmpeg stopped unexpectedly" << 1 + VoiceData::kMaximumRetries;
    QTest::newRow("an exit of 1 is tried again")
        << "I cannot stay here"
        << "exit 1"
        << "Failed: ffmpeg ended with exit code 1" << 1 + VoiceData::kMaximumRetries;
    // The disk has room: the refusal is one, whatever the words on screen.
    QTest::newRow("a refusal beside the words of a full disk")
        << "No space left on device"
        << "refused"
        << "Failed: x264 [error]: invalid preset 'nosuchpreset'" << 1;
}

// What the media tool prints of the user's subtitles (every cue, at its
// verbose level) is never shown, judged or logged: only what it says of its
// run at its default level.
void TestMediaShapes::burnInSaysWhatTheToolSaysNeverTheCues()
{
    QFETCH(QString, cue);
    QFETCH(QString, tool);
    QFETCH(QString, status);
    QFETCH(int, runs);
    const QString realTool = QStandardPaths::findExecutable("ffmpeg");
    QVERIFY(!realTool.isEmpty());
    const QString runsLog = m_work->filePath("runs.log");
    // The merge (the run that draws the captions) as the row says; the
    // check of its file as it is.
    QVERIFY(FakePrograms::writeScript(
        m_app.filePath("ffmpeg"),
        QStringLiteral("real='%1'\n"
                       "case \"$*\" in *subtitles=*) ;; *) exec \"$real\" \"$@\" ;; esac\n"
                       "echo merge >> '%2'\n"
                       "for last in \"$@\"; do :; done\n"
                       "case '%3' in\n"
                       "killed)\n"
                       "  \"$real\" \"$@\" & tool=$!\n"
                       "  while [ ! -s \"$last\" ] && kill -0 $tool 2>/dev/null; do sleep 0.05; done\n"
                       "  kill -9 $tool; wait $tool; kill -9 $$ ;;\n"
                       "'exit 1')\n"
                       "  \"$real\" \"$@\"; exit 1 ;;\n"
                       "refused)\n"
                       "  n=$#; i=0\n"
                       "  for argument do\n"
                       "    shift; i=$((i + 1))\n"
                       "    [ $i -eq $n ] && set -- \"$@\" -preset nosuchpreset\n"
                       "    set -- \"$@\" \"$argument\"\n"
                       "  done\n"
                       "  exec \"$real\" \"$@\" ;;\n"
                       "*) exec \"$real\" \"$@\" ;;\n"
                       "esac\n")
            .arg(realTool, runsLog, tool)));
    const QString clip = m_work->filePath("clip.mp4");
    QVERIFY(makeShape("plain", clip));
    QVERIFY(TestSupport::writeFile(m_work->filePath("clip.srt"),
                                   "1\n00:00:00,500 --> 00:00:01,900\n" + cue.toUtf8() + "\n"));

    const BatchPages::LogLines log;
    makePage<MergeVideoSubtitleWidget>({clip});
    const QString shown = runOnlyRow();
    QFile::remove(m_app.filePath("ffmpeg"));
    QCOMPARE(shown, status);
    QCOMPARE(QString::fromLatin1(TestSupport::readFile(runsLog)).count("merge"), runs);
    const QStringList lines = log.lines();
    QVERIFY(TestSupport::anyHoldsAll(lines, {"Stream mapping"}));
    const QStringList withCue = lines.filter(cue);
    QVERIFY2(withCue.isEmpty(), qPrintable(withCue.join('\n')));
}

QTEST_MAIN(TestMediaShapes)
#include "tst_mediashapes.moc"
