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

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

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

private:
    // A video of the shape a merge row names, at `path`.
    bool makeShape(const QString &shape, const QString &path);
    template <typename Page> Page *makePage(const QStringList &files)
    {
        return BatchPages::showPage<Page>(m_page, files);
    }
    QString runOnlyRow() { return BatchPages::runOnlyRow(m_page.get()); }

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
    if (shape == "sound 10 s late") {
        const QString tone = m_work->filePath("tone.wav");
        return MediaShapes::tone(tone, 1) && MediaShapes::lateSound(path, tone, 10);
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
    QTest::newRow("Burn-In of a picture-only recording cut between key frames")
        << "cut"
        << "ts" << false << 0 << "video:h264:160x120";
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

QTEST_MAIN(TestMediaShapes)
#include "tst_mediashapes.moc"
