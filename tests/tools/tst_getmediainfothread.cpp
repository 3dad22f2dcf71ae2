#include "FakePrograms.h"
#include "TestSupport.h"

#include "common/ProgramPaths.h"
#include "tools/GetMediaInfoThread.h"
#include "tools/VoiceData.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using Fields = QVariantMap;

Fields fieldsOf(const VoiceData &record)
{
    return Fields{{"duration", record.duration},
                  {"hasVideo", record.hasVideo},
                  {"width", record.width},
                  {"height", record.height},
                  {"videoBitrate", record.videoBitrate},
                  {"videoCodec", record.videoCodec},
                  {"frameRate", record.frameRate},
                  {"hasAudio", record.hasAudio},
                  {"audioStreamCount", record.audioStreamCount},
                  {"sampleRate", record.sampleRate},
                  {"channels", record.channels},
                  {"audioBitrate", record.audioBitrate},
                  {"audioCodec", record.audioCodec}};
}

// The constructor's values with `changes` applied.
Fields expect(const Fields &changes)
{
    VoiceData fresh;
    Fields fields = fieldsOf(fresh);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        fields[it.key()] = it.value();
    return fields;
}

const Fields kVideo1080{{"hasVideo", 1},
                        {"width", 1920},
                        {"height", 1080},
                        {"videoCodec", "h264"},
                        {"frameRate", 30},
                        {"videoBitrate", 4000000},
                        {"duration", qint64(60000000)}};

const QString kDuration = "  Duration: 00:01:00.00, start: 0.000000, bitrate: 4100 kb/s\n";

} // namespace

class TestGetMediaInfoThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void parseReport_data();
    void parseReport();
    void streamInfoKeepsTheLineWithoutBrackets();
    void valuesBeyondTheirFieldsAreRefused_data();
    void valuesBeyondTheirFieldsAreRefused();

    void probeRealFiles_data();
    void probeRealFiles();
    void notMediaStillGivesARecord();
    void missingMediaToolGivesNoRecord();

private:
    QTemporaryDir m_work;
    QByteArray m_savedPath;
};

void TestGetMediaInfoThread::initTestCase()
{
    QVERIFY(m_work.isValid());
    // An application folder without a media tool: the system's is used.
    g_AppDirPath = m_work.path();
    m_savedPath = qgetenv("PATH");
}

void TestGetMediaInfoThread::cleanup()
{
    qputenv("PATH", m_savedPath);
}

void TestGetMediaInfoThread::parseReport_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<Fields>("expected");

    const QString videoLine = "    Stream #0:0(und): Video: h264 (High), yuv420p, 1920x1080 "
                              "[SAR 1:1 DAR 16:9], 4000 kb/s, %1, 30 tbr, 90k tbn, 60 tbc "
                              "(default)\n";
    QTest::newRow("video line") << kDuration + videoLine.arg("30 fps") << expect(kVideo1080);
    Fields ntsc = kVideo1080;
    QTest::newRow("29.97 frames a second round to 30")
        << kDuration + videoLine.arg("29.97 fps") << expect(ntsc);
    QTest::newRow("no bit-rate field")
        << "Stream #0:0: Video: h264, yuv420p, 1920x1080, 23.98 fps, 23.98 tbr, 90k tbn\n"
        << expect({{"hasVideo", 1},
                   {"width", 1920},
                   {"height", 1080},
                   {"videoCodec", "h264"},
                   {"frameRate", 24}});
    QTest::newRow("rate from tbr alone")
        << "Stream #0:0: Video: vp9 (Profile 0), yuv420p(tv), 640x360, 25 tbr, 1k tbn\n"
        << expect({{"hasVideo", 1},
                   {"width", 640},
                   {"height", 360},
                   {"videoCodec", "vp9"},
                   {"frameRate", 25}});
    QTest::newRow("aspect ratio outside brackets")
        << "Stream #0:0: Video: mpeg2video (Main), yuv420p(tv, top first), 720x576, SAR 64:45 "
           "DAR 16:9, 9800 kb/s, 25 fps, 25 tbr, 1k tbn, 50 tbc\n"
        << expect({{"hasVideo", 1},
                   {"width", 720},
                   {"height", 576},
                   {"videoCodec", "mpeg2video"},
                   {"videoBitrate", 9800000},
                   {"frameRate", 25}});
    QTest::newRow("stereo audio")
        << "Stream #0:1(eng): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, stereo, fltp, "
           "128 kb/s (default)\n"
        << expect({{"hasAudio", 1},
                   {"audioStreamCount", 1},
                   {"audioCodec", "aac"},
                   {"sampleRate", 48000},
                   {"channels", 2},
                   {"audioBitrate", 128000}});
    QTest::newRow("surround counts one channel")
        << "Stream #0:1: Audio: ac3, 48000 Hz, 5.1(side), fltp, 384 kb/s\n"
        << expect({{"hasAudio", 1},
                   {"audioStreamCount", 1},
                   {"audioCodec", "ac3"},
                   {"sampleRate", 48000},
                   {"channels", 1},
                   {"audioBitrate", 384000}});
    QTest::newRow("two audio streams, the last wins")
        << "Stream #0:1: Audio: aac, 48000 Hz, stereo, fltp, 128 kb/s\n"
           "Stream #0:2: Audio: mp3, 22050 Hz, mono, fltp, 32 kb/s\n"
        << expect({{"hasAudio", 1},
                   {"audioStreamCount", 2},
                   {"audioCodec", "mp3"},
                   {"sampleRate", 22050},
                   {"channels", 1},
                   {"audioBitrate", 32000}});
    QTest::newRow("hours of duration, whole seconds")
        << "  Duration: 01:02:03.45, start: 0.000000, bitrate: 1 kb/s\n"
        << expect({{"duration", qint64(3723000000)}});
    QTest::newRow("duration not available") << "  Duration: N/A, bitrate: N/A\n" << expect({});
    QTest::newRow("a path and a title holding Output do not end the report")
        << "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/home/u/Output/OUTPUT clip.mp4':\n"
           "  Metadata:\n    title           : Final output\n" +
               kDuration + videoLine.arg("30 fps")
        << expect(kVideo1080);
    QTest::newRow("the outputs end the report")
        << kDuration + "Output #0, mp4, to 'x.mp4':\n" + videoLine.arg("30 fps")
        << expect({{"duration", qint64(60000000)}});
    QTest::newRow("the missing-output complaint ends the report")
        << "At least one output file must be specified\n" + kDuration << expect({});
    QTest::newRow("a cover picture is no video")
        << "  Duration: 00:00:02.04, start: 0.025056, bitrate: 65 kb/s\n"
           "  Stream #0:0: Audio: mp3, 44100 Hz, mono, fltp, 64 kb/s\n"
           "  Stream #0:1: Video: mjpeg (Baseline), yuvj420p(pc, bt470bg/unknown/unknown), "
           "64x64 [SAR 1:1 DAR 1:1], 90k tbr, 90k tbn (attached pic)\n"
           "At least one output file must be specified\n"
        << expect({{"duration", qint64(2000000)},
                   {"hasAudio", 1},
                   {"audioStreamCount", 1},
                   {"audioCodec", "mp3"},
                   {"sampleRate", 44100},
                   {"channels", 1},
                   {"audioBitrate", 64000}});
    QTest::newRow("recorded Debian report with Windows line ends")
        << "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'av.mp4':\r\n"
           "  Duration: 00:00:02.00, start: 0.000000, bitrate: 130 kb/s\r\n"
           "  Stream #0:0[0x1](und): Video: h264 (High 4:4:4 Predictive) (avc1 / 0x31637661), "
           "yuv444p(progressive), 320x240 [SAR 1:1 DAR 4:3], 47 kb/s, 25 fps, 25 tbr, 12800 tbn "
           "(default)\r\n"
           "    Metadata:\r\n      vendor_id       : [0][0][0][0]\r\n"
           "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, "
           "69 kb/s (default)\r\n"
           "At least one output file must be specified\r\n"
        << expect({{"duration", qint64(2000000)},
                   {"hasVideo", 1},
                   {"width", 320},
                   {"height", 240},
                   {"videoBitrate", 47000},
                   {"videoCodec", "h264"},
                   {"frameRate", 25},
                   {"hasAudio", 1},
                   {"audioStreamCount", 1},
                   {"sampleRate", 44100},
                   {"channels", 1},
                   {"audioBitrate", 69000},
                   {"audioCodec", "aac"}});
    QTest::newRow("subtitle streams are ignored")
        << "Stream #0:2(eng): Subtitle: subrip (default)\n"
        << expect({});
    QTest::newRow("not media")
        << "ffmpeg version 5.1\n/tmp/x.txt: Invalid data found when processing input\n"
        << expect({});
    QTest::newRow("empty") << "" << expect({});
}

void TestGetMediaInfoThread::parseReport()
{
    QFETCH(QString, report);
    QFETCH(Fields, expected);

    VoiceData record;
    QString problem;
    QVERIFY2(GetMediaInfoThread::parseMediaInfo(&record, report, &problem), qPrintable(problem));
    const Fields actual = fieldsOf(record);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(actual.value(it.key()) == it.value(),
                 qPrintable(
                     QString("%1: %2, expected %3")
                         .arg(it.key(), actual.value(it.key()).toString(), it.value().toString())));
}

void TestGetMediaInfoThread::streamInfoKeepsTheLineWithoutBrackets()
{
    VoiceData record;
    GetMediaInfoThread::parseMediaInfo(
        &record, "  Stream #0:0(und): Video: h264 (High), yuv420p10le(tv), 1920x1080 [SAR 1:1 "
                 "DAR 16:9], 25 fps\n");
    QVERIFY(record.videoStreamInfo.startsWith("Stream #0:0"));
    QVERIFY(record.videoStreamInfo.contains("yuv420p10le"));
    QVERIFY(!record.videoStreamInfo.contains("High"));
    QVERIFY(!record.videoStreamInfo.contains("SAR"));
    QVERIFY(record.isUnsupportedVideo());
}

void TestGetMediaInfoThread::valuesBeyondTheirFieldsAreRefused_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<Fields>("expected");
    QTest::addColumn<QString>("refused");

    const QString video = "Stream #0:0: Video: h264, yuv420p, %1, %2 kb/s, %3 fps\n";
    const QString audio = "Stream #0:1: Audio: aac, %1 Hz, stereo, fltp, %2 kb/s\n";
    const Fields videoRead{{"hasVideo", 1}, {"videoCodec", "h264"}};
    const Fields audioRead{
        {"hasAudio", 1}, {"audioStreamCount", 1}, {"audioCodec", "aac"}, {"channels", 2}};

    // A value that does not fit its field is left out, never wrapped: the
    // field keeps the record's value and the rest of the line is still read.
    QTest::newRow("the longest duration that fits")
        << "  Duration: 2562047788:00:00.00, start: 0.000000\n"
        << expect({{"duration", qint64(9223372036800000000)}}) << QString();
    QTest::newRow("duration hours past microseconds")
        << "  Duration: 2562047789:00:00.00, start: 0.000000\n"
        << expect({}) << "duration";
    QTest::newRow("duration hours past any number")
        << "  Duration: 99999999999999999999999:00:00.00, start: 0.000000\n"
        << expect({}) << "duration";
    Fields sizeRefused = videoRead;
    sizeRefused.insert({{"videoBitrate", 4000000}, {"frameRate", 25}});
    QTest::newRow("picture size") << video.arg("99999999999x1080", "4000", "25")
                                  << expect(sizeRefused) << "picture size";
    Fields bitrateRefused = videoRead;
    bitrateRefused.insert({{"width", 1920}, {"height", 1080}, {"frameRate", 25}});
    QTest::newRow("video bit rate")
        << video.arg("1920x1080", "2147484", "25") << expect(bitrateRefused) << "bit rate";
    Fields rateRefused = videoRead;
    rateRefused.insert({{"width", 1920}, {"height", 1080}, {"videoBitrate", 4000000}});
    QTest::newRow("frame rate") << video.arg("1920x1080", "4000", "1e300") << expect(rateRefused)
                                << "frame rate";
    QTest::newRow("endless frame rate")
        << video.arg("1920x1080", "4000", "inf") << expect(rateRefused) << "frame rate";
    Fields sampleRefused = audioRead;
    sampleRefused.insert("audioBitrate", 128000);
    QTest::newRow("sample rate") << audio.arg("99999999999", "128") << expect(sampleRefused)
                                 << "sample rate";
    Fields audioBitrateRefused = audioRead;
    audioBitrateRefused.insert("sampleRate", 48000);
    QTest::newRow("audio bit rate")
        << audio.arg("48000", "99999999999") << expect(audioBitrateRefused) << "bit rate";
}

void TestGetMediaInfoThread::valuesBeyondTheirFieldsAreRefused()
{
    QFETCH(QString, report);
    QFETCH(Fields, expected);
    QFETCH(QString, refused);

    VoiceData record;
    QString problem;
    QCOMPARE(GetMediaInfoThread::parseMediaInfo(&record, report, &problem), refused.isEmpty());
    QVERIFY2(problem.contains(refused), qPrintable(problem));
    QCOMPARE(fieldsOf(record), expected);
}

void TestGetMediaInfoThread::probeRealFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Fields>("expected");

    const QStringList sine{"-f", "lavfi", "-i", "sine=frequency=440:duration=2"};
    QTest::newRow("video with sound")
        << "clip.mp4"
        << QStringList{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2"} + sine +
               QStringList{"-shortest", "-c:v", "libx264", "-c:a", "aac"}
        << Fields{{"duration", qint64(2000000)},
                  {"hasVideo", 1},
                  {"width", 320},
                  {"height", 240},
                  {"frameRate", 25},
                  {"videoCodec", "h264"},
                  {"hasAudio", 1},
                  {"sampleRate", 44100},
                  {"channels", 1},
                  {"audioCodec", "aac"},
                  {"audioStreamCount", 1}};
    QTest::newRow("NTSC rate")
        << "ntsc.mp4"
        << QStringList{"-f",   "lavfi",  "-i", "testsrc=size=160x120:rate=30000/1001:duration=1",
                       "-c:v", "libx264"}
        << Fields{{"hasVideo", 1}, {"frameRate", 30}, {"hasAudio", 0}};
    QTest::newRow("sound only")
        << "sound.m4a" << sine + QStringList{"-ac", "2", "-c:a", "aac"}
        << Fields{{"duration", qint64(2000000)}, {"hasVideo", 0},  {"hasAudio", 1}, {"channels", 2},
                  {"sampleRate", 44100},         {"frameRate", 30}};
    QTest::newRow("path holding Output")
        << "My Output/OUTPUT take.mp4"
        << QStringList{"-f",   "lavfi",   "-i",        "testsrc=size=320x240:rate=25:duration=2",
                       "-c:v", "libx264", "-metadata", "title=Output test"}
        << Fields{{"duration", qint64(2000000)}, {"hasVideo", 1}, {"width", 320}};
    QTest::newRow("cover picture")
        << "cover.mp3"
        << sine + QStringList{"-f",
                              "lavfi",
                              "-i",
                              "color=red:size=64x64:duration=1",
                              "-map",
                              "0:a",
                              "-map",
                              "1:v",
                              "-c:a",
                              "libmp3lame",
                              "-c:v",
                              "mjpeg",
                              "-frames:v",
                              "1",
                              "-disposition:v",
                              "attached_pic",
                              "-id3v2_version",
                              "3"}
        << Fields{{"hasVideo", 0}, {"width", 0}, {"hasAudio", 1}, {"audioCodec", "mp3"}};
}

void TestGetMediaInfoThread::probeRealFiles()
{
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(Fields, expected);

    const QString path = m_work.filePath(name);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(TestSupport::makeMedia(path, arguments));

    GetMediaInfoThread thread;
    thread.filePath = path;
    thread.start();
    QVERIFY(thread.wait(FakePrograms::kHangLimitMs));
    QVERIFY(thread.mediaInfo);
    std::unique_ptr<VoiceData> record(thread.mediaInfo);
    thread.mediaInfo = nullptr;

    QCOMPARE(record->thread(), QThread::currentThread());
    QCOMPARE(record->process.thread(), QThread::currentThread());
    QCOMPARE(record->filePath, path);
    QCOMPARE(record->fileName, QFileInfo(path).fileName());
    QCOMPARE(record->fileSize, QFileInfo(path).size());
    const Fields actual = fieldsOf(*record);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(actual.value(it.key()) == it.value(),
                 qPrintable(
                     QString("%1: %2, expected %3")
                         .arg(it.key(), actual.value(it.key()).toString(), it.value().toString())));
}

void TestGetMediaInfoThread::notMediaStillGivesARecord()
{
    const QString path = m_work.filePath("notes.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("just some words\n");
    file.close();

    GetMediaInfoThread thread;
    thread.filePath = path;
    thread.start();
    QVERIFY(thread.wait(FakePrograms::kHangLimitMs));
    QVERIFY(thread.mediaInfo);
    std::unique_ptr<VoiceData> record(thread.mediaInfo);
    QCOMPARE(record->fileName, QString("notes.txt"));
    QCOMPARE(record->fileSize, qint64(16));
    QCOMPARE(record->hasVideo, 0);
    QCOMPARE(record->hasAudio, 0);
    QCOMPARE(record->duration, qint64(0));
}

void TestGetMediaInfoThread::missingMediaToolGivesNoRecord()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    qputenv("PATH", empty.path().toUtf8());
    GetMediaInfoThread thread;
    thread.filePath = m_work.filePath("clip.mp4");
    thread.start();
    QVERIFY(thread.wait(FakePrograms::kHangLimitMs));
    QCOMPARE(thread.mediaInfo, nullptr);
}

QTEST_GUILESS_MAIN(TestGetMediaInfoThread)
#include "tst_getmediainfothread.moc"
