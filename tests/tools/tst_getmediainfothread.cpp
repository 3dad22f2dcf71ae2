/*
 * Tests the thread that probes a media file with the media tool and fills a VoiceData record. The
 * static parsers come first, then real files. parseMediaInfo is fed report texts, and its fields
 * are compared through fieldsOf against values built by expect from a fresh record's defaults.
 * readDataLook and dataLookArguments are checked on their own, and then against real runs of the
 * tool. Whole probes go through probed, which starts the thread, waits within a hang limit and
 * takes the record the thread leaves. PATH is saved once and put back after each test, since one
 * test empties it to hide the tool.
 */
#include "FakePrograms.h"
#include "MediaShapes.h"
#include "TestSupport.h"

#include "common/ProgramPaths.h"
#include "tools/GetMediaInfoThread.h"
#include "tools/VoiceData.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using Fields = QVariantMap;

// Flattens the parsed fields into a name-to-value map. Rows can then be written as maps and
// compared whole, or field by field with the name in the failure message.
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
    // A fresh record gives the defaults, so a row lists only the fields it expects changed. Every
    // other field must still hold its default.
    VoiceData fresh;
    Fields fields = fieldsOf(fresh);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        fields[it.key()] = it.value();
    return fields;
}

// The fields a 1920x1080 h264 line at 4000 kb/s and 30 fps gives. The duration is 60000000
// microseconds, the 60 s of kDuration.
const Fields kVideo1080{{"hasVideo", 1},
                        {"width", 1920},
                        {"height", 1080},
                        {"videoCodec", "h264"},
                        {"frameRate", 30},
                        {"videoBitrate", 4000000},
                        {"duration", qint64(60000000)}};

// A duration line of one minute, put before a stream line so a row sees both parsed.
const QString kDuration = "  Duration: 00:01:00.00, start: 0.000000, bitrate: 4100 kb/s\n";

// "1:aac:early,2:ac3:none": each stream's number, codec and where its data lies.
QString described(const QVector<MediaStream> &streams)
{
    // Streams come out in the order the record holds them, joined with commas. No streams give an
    // empty string.
    QStringList texts;
    for (const MediaStream &stream : streams) {
        // Any data value other than Early or Late is written as "none".
        const char *data = stream.data == MediaStream::Data::Early  ? "early"
                           : stream.data == MediaStream::Data::Late ? "late"
                                                                    : "none";
        texts << QStringLiteral("%1:%2:%3").arg(stream.index).arg(stream.codec, data);
    }
    return texts.join(',');
}

// The record the probe thread leaves for `path`; null when it left none.
std::unique_ptr<VoiceData> probed(const QString &path)
{
    GetMediaInfoThread thread;
    thread.filePath = path;
    thread.start();
    // On timeout no record is taken, and null is returned as for a probe that left none.
    if (!thread.wait(FakePrograms::kHangLimitMs))
        return nullptr;
    // The record goes into a unique_ptr and the thread's pointer is cleared, leaving the caller
    // the only holder.
    std::unique_ptr<VoiceData> record(thread.mediaInfo);
    thread.mediaInfo = nullptr;
    return record;
}

} // namespace

// A GUI-less test, so only the probe thread and the parsers are used.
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

    void streamsOfTheReport_data();
    void streamsOfTheReport();
    void pictureTurnedWhenShown_data();
    void pictureTurnedWhenShown();
    void phoneRecordingIsShownTurned();
    void readDataLook_data();
    void readDataLook();
    void dataLookOfALargeFileStopsAtItsLimit();
    void trackLeftOutIsToldWhy_data();
    void trackLeftOutIsToldWhy();

    void probeRealFiles_data();
    void probeRealFiles();
    void lateAndEmptySoundTracks_data();
    void lateAndEmptySoundTracks();
    void notMediaStillGivesARecord();
    void missingMediaToolGivesNoRecord();

private:
    // Shared by every test. Created files stay until the whole run ends.
    QTemporaryDir m_work;
    // PATH as it was at start, put back in cleanup.
    QByteArray m_savedPath;
};

void TestGetMediaInfoThread::initTestCase()
{
    QVERIFY(m_work.isValid());
    // An application folder without a media tool: the system's is used.
    g_AppDirPath = m_work.path();
    // Saved before any test changes PATH.
    m_savedPath = qgetenv("PATH");
}

// Restores PATH after each test, since missingMediaToolGivesNoRecord points it at an empty folder.
void TestGetMediaInfoThread::cleanup()
{
    qputenv("PATH", m_savedPath);
}

// Each row pairs a report text with the full set of fields expected after parsing it.
void TestGetMediaInfoThread::parseReport_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<Fields>("expected");

    // The frame-rate field is left as %1, so one line serves rows at 30 and 29.97 fps.
    const QString videoLine = "    Stream #0:0(und): Video: h264 (High), yuv420p, 1920x1080 "
                              "[SAR 1:1 DAR 16:9], 4000 kb/s, %1, 30 tbr, 90k tbn, 60 tbc "
                              "(default)\n";
    QTest::newRow("video line") << kDuration + videoLine.arg("30 fps") << expect(kVideo1080);
    // Same fields as kVideo1080: 29.97 fps is expected to come out as 30.
    Fields ntsc = kVideo1080;
    QTest::newRow("29.97 frames a second round to 30")
        << kDuration + videoLine.arg("29.97 fps") << expect(ntsc);
    // With no kb/s field, the bit rate keeps its default. 23.98 fps is expected as 24.
    QTest::newRow("no bit-rate field")
        << "Stream #0:0: Video: h264, yuv420p, 1920x1080, 23.98 fps, 23.98 tbr, 90k tbn\n"
        << expect({{"hasVideo", 1},
                   {"width", 1920},
                   {"height", 1080},
                   {"videoCodec", "h264"},
                   {"frameRate", 24}});
    // No fps field: the rate is taken from "25 tbr".
    QTest::newRow("rate from tbr alone")
        << "Stream #0:0: Video: vp9 (Profile 0), yuv420p(tv), 640x360, 25 tbr, 1k tbn\n"
        << expect({{"hasVideo", 1},
                   {"width", 640},
                   {"height", 360},
                   {"videoCodec", "vp9"},
                   {"frameRate", 25}});
    // The aspect ratio here is not bracketed, and the bit rate after it is still read: 9800 kb/s
    // gives 9800000.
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
    // A layout that is neither mono nor stereo is expected to count as one channel.
    QTest::newRow("surround counts one channel")
        << "Stream #0:1: Audio: ac3, 48000 Hz, 5.1(side), fltp, 384 kb/s\n"
        << expect({{"hasAudio", 1},
                   {"audioStreamCount", 1},
                   {"audioCodec", "ac3"},
                   {"sampleRate", 48000},
                   {"channels", 1},
                   {"audioBitrate", 384000}});
    // Both audio lines raise the stream count to 2, while the codec, rates and channels are the
    // second line's.
    QTest::newRow("two audio streams, the last wins")
        << "Stream #0:1: Audio: aac, 48000 Hz, stereo, fltp, 128 kb/s\n"
           "Stream #0:2: Audio: mp3, 22050 Hz, mono, fltp, 32 kb/s\n"
        << expect({{"hasAudio", 1},
                   {"audioStreamCount", 2},
                   {"audioCodec", "mp3"},
                   {"sampleRate", 22050},
                   {"channels", 1},
                   {"audioBitrate", 32000}});
    // 01:02:03.45 is 3723 s, and the fraction is dropped, giving 3723000000 microseconds.
    QTest::newRow("hours of duration, whole seconds")
        << "  Duration: 01:02:03.45, start: 0.000000, bitrate: 1 kb/s\n"
        << expect({{"duration", qint64(3723000000)}});
    // An N/A duration leaves every field at its default, and parsing still succeeds.
    QTest::newRow("duration not available") << "  Duration: N/A, bitrate: N/A\n" << expect({});
    // The word Output in the file name or in a metadata value must not stop the parse, so the
    // video line after them is still read.
    QTest::newRow("a path and a title holding Output do not end the report")
        << "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/home/u/Output/OUTPUT clip.mp4':\n"
           "  Metadata:\n    title           : Final output\n" +
               kDuration + videoLine.arg("30 fps")
        << expect(kVideo1080);
    // Lines after "Output #" describe what the tool would write, so the video line there is not
    // read. The duration before it is kept.
    QTest::newRow("the outputs end the report")
        << kDuration + "Output #0, mp4, to 'x.mp4':\n" + videoLine.arg("30 fps")
        << expect({{"duration", qint64(60000000)}});
    // The complaint line ends the report as well, so the duration after it is not read.
    QTest::newRow("the missing-output complaint ends the report")
        << "At least one output file must be specified\n" + kDuration << expect({});
    // A stream marked "attached pic" is not counted as video. 00:00:02.04 is kept as whole
    // seconds: 2000000.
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
    // Carriage returns before each newline must not spoil any field. The bracketed stream ids and
    // the metadata lines between streams are skipped.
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
    // A subtitle line changes none of these fields.
    QTest::newRow("subtitle streams are ignored")
        << "Stream #0:2(eng): Subtitle: subrip (default)\n"
        << expect({});
    // Text that is not a media report still parses without a problem and leaves the defaults.
    QTest::newRow("not media")
        << "ffmpeg version 5.1\n/tmp/x.txt: Invalid data found when processing input\n"
        << expect({});
    // Empty input is no failure either.
    QTest::newRow("empty") << "" << expect({});
}

// Parsing must succeed. Each expected field is then compared on its own, so a mismatch names the
// field, its value and the one expected.
void TestGetMediaInfoThread::parseReport()
{
    QFETCH(QString, report);
    QFETCH(Fields, expected);

    VoiceData record;
    QString problem;
    // The problem text, if any, is shown when parsing fails.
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
    // The return value is not checked here: only the kept stream line matters.
    GetMediaInfoThread::parseMediaInfo(
        &record, "  Stream #0:0(und): Video: h264 (High), yuv420p10le(tv), 1920x1080 [SAR 1:1 "
                 "DAR 16:9], 25 fps\n");
    QVERIFY(record.videoStreamInfo.startsWith("Stream #0:0"));
    QVERIFY(record.videoStreamInfo.contains("yuv420p10le"));
    // Groups in parentheses and brackets, such as "(High)" and "[SAR 1:1 DAR 16:9]", are left out
    // of the kept line. A word fused to its group, like yuv420p10le, stays.
    QVERIFY(!record.videoStreamInfo.contains("High"));
    QVERIFY(!record.videoStreamInfo.contains("SAR"));
    // The test expects a record with this 10-bit picture format to report its video as
    // unsupported.
    QVERIFY(record.isUnsupportedVideo());
}

// Each row names the word the problem text must hold, empty when nothing is refused, along with
// the fields still expected.
void TestGetMediaInfoThread::valuesBeyondTheirFieldsAreRefused_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<Fields>("expected");
    QTest::addColumn<QString>("refused");

    const QString video = "Stream #0:0: Video: h264, yuv420p, %1, %2 kb/s, %3 fps\n";
    const QString audio = "Stream #0:1: Audio: aac, %1 Hz, stereo, fltp, %2 kb/s\n";
    // What every video row reads besides the refused value.
    const Fields videoRead{{"hasVideo", 1}, {"videoCodec", "h264"}};
    const Fields audioRead{
        {"hasAudio", 1}, {"audioStreamCount", 1}, {"audioCodec", "aac"}, {"channels", 2}};

    // A value that does not fit its field is left out, never wrapped: the
    // field keeps the record's value and the rest of the line is still read.
    QTest::newRow("the longest duration that fits")
        << "  Duration: 2562047788:00:00.00, start: 0.000000\n"
        << expect({{"duration", qint64(9223372036800000000)}}) << QString();
    // 2562047788 hours make 9223372036800000000 microseconds, which fits a qint64. One hour more,
    // 9223372040400000000, does not, so the duration keeps its default.
    QTest::newRow("duration hours past microseconds")
        << "  Duration: 2562047789:00:00.00, start: 0.000000\n"
        << expect({}) << "duration";
    // A number of hours past any integer type is refused the same way.
    QTest::newRow("duration hours past any number")
        << "  Duration: 99999999999999999999999:00:00.00, start: 0.000000\n"
        << expect({}) << "duration";
    Fields sizeRefused = videoRead;
    sizeRefused.insert({{"videoBitrate", 4000000}, {"frameRate", 25}});
    // A width too large for its field is refused, while the bit rate and frame rate on the same
    // line are still read.
    QTest::newRow("picture size") << video.arg("99999999999x1080", "4000", "25")
                                  << expect(sizeRefused) << "picture size";
    Fields bitrateRefused = videoRead;
    bitrateRefused.insert({{"width", 1920}, {"height", 1080}, {"frameRate", 25}});
    // 2147484 kb/s is 2147484000 bits a second, just past the largest int, 2147483647, so it is
    // refused.
    QTest::newRow("video bit rate")
        << video.arg("1920x1080", "2147484", "25") << expect(bitrateRefused) << "bit rate";
    Fields rateRefused = videoRead;
    rateRefused.insert({{"width", 1920}, {"height", 1080}, {"videoBitrate", 4000000}});
    // A rate of 1e300 is refused, as is "inf" in the next row. Both leave the frame rate at its
    // default.
    QTest::newRow("frame rate") << video.arg("1920x1080", "4000", "1e300") << expect(rateRefused)
                                << "frame rate";
    QTest::newRow("endless frame rate")
        << video.arg("1920x1080", "4000", "inf") << expect(rateRefused) << "frame rate";
    Fields sampleRefused = audioRead;
    sampleRefused.insert("audioBitrate", 128000);
    // An 11-digit sample rate is refused, while the codec, channels and bit rate are read.
    QTest::newRow("sample rate") << audio.arg("99999999999", "128") << expect(sampleRefused)
                                 << "sample rate";
    Fields audioBitrateRefused = audioRead;
    audioBitrateRefused.insert("sampleRate", 48000);
    // An 11-digit bit rate is refused the same way, and the sample rate is kept.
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
    // Parsing reports failure exactly when something was refused.
    QCOMPARE(GetMediaInfoThread::parseMediaInfo(&record, report, &problem), refused.isEmpty());
    // An empty word is held by any text, so rows with nothing refused pass this check whatever the
    // problem holds.
    QVERIFY2(problem.contains(refused), qPrintable(problem));
    QCOMPARE(fieldsOf(record), expected);
}

// Each row gives the report, the expected sound and subtitle streams in described form, and the
// attachment count.
void TestGetMediaInfoThread::streamsOfTheReport_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("sound");
    QTest::addColumn<QString>("subtitles");
    QTest::addColumn<int>("attachments");

    // Recorded from a broadcast-like TS whose second language track is empty.
    const QString empty =
        "[mpegts @ 0x5563afdfd840] start time for stream 2 is not set in "
        "estimate_timings_from_pts\n"
        "[mpegts @ 0x5563afdfd840] stream 2 : no TS found at start of file, duration not set\n"
        "[mpegts @ 0x5563afdfd840] Could not find codec parameters for stream 2 (Audio: ac3 (AC-3 "
        "/ 0x332D4341), 0 channels, fltp): unspecified sample rate\n"
        "Consider increasing the value for the 'analyzeduration' (0) and 'probesize' (5000000) "
        "options\n"
        "Input #0, mpegts, from 'empty.ts':\n"
        "  Duration: 00:00:04.02, start: 1.456778, bitrate: 158 kb/s\n"
        "  Program 1 \n"
        "  Stream #0:0[0x100]: Video: h264 (High) ([27][0][0][0] / 0x001B), yuv420p(progressive), "
        "160x120 [SAR 1:1 DAR 4:3], 25 fps, 25 tbr, 90k tbn\n"
        "  Stream #0:1[0x101]: Audio: aac (LC) ([15][0][0][0] / 0x000F), 44100 Hz, mono, fltp, "
        "71 kb/s\n"
        "  Stream #0:2[0x102]: Audio: ac3 (AC-3 / 0x332D4341), 0 channels, fltp\n"
        "At least one output file must be specified\n";
    // The second ac3 track, with 0 channels and its complaint lines, is kept with data "none". The
    // aac track before it is "early".
    QTest::newRow("an empty sound track") << empty << "1:aac:early,2:ac3:none"
                                          << "" << 0;
    // Streams repeated under each program are listed once. Here 1 and 3 appear twice, and 2 only
    // under program 2.
    QTest::newRow("streams listed once for each program")
        << "  Program 1 \n"
           "  Stream #0:0[0x100]: Video: h264, yuv420p, 160x120, 25 fps\n"
           "  Stream #0:1[0x101](eng): Audio: aac, 48000 Hz, stereo, fltp\n"
           "  Stream #0:3[0x103](eng): Subtitle: dvb_teletext ([6][0][0][0] / 0x0006)\n"
           "  Program 2 \n"
           "  Stream #0:0[0x100]: Video: h264, yuv420p, 160x120, 25 fps\n"
           "  Stream #0:1[0x101](eng): Audio: aac, 48000 Hz, stereo, fltp\n"
           "  Stream #0:2[0x102](deu): Audio: mp2, 48000 Hz, stereo, fltp\n"
           "  Stream #0:3[0x103](eng): Subtitle: dvb_teletext ([6][0][0][0] / 0x0006)\n"
        << "1:aac:early,2:mp2:early"
        << "3:dvb_teletext:early" << 0;
    // A mux whose second program's table came first: the media tool numbers
    // program B's streams first but lists program A's first.
    QTest::newRow("programs listed apart from their numbers")
        << "[mpegts @ 0x561b4fcf4840] Could not find codec parameters for stream 2 (Audio: ac3 "
           "(AC-3 / 0x332D4341), 0 channels, fltp): unspecified sample rate\n"
           "  Program 1 \n"
           "  Stream #0:0[0x100]: Video: h264 (High), yuv420p(progressive), 160x120, 25 fps\n"
           "  Stream #0:3[0x103]: Audio: mp2 ([3][0][0][0] / 0x0003), 48000 Hz, mono, s16p\n"
           "  Stream #0:5[0x105](fra): Subtitle: dvb_subtitle\n"
           "  Program 2 \n"
           "  Stream #0:0[0x100]: Video: h264 (High), yuv420p(progressive), 160x120, 25 fps\n"
           "  Stream #0:1[0x101]: Audio: aac (LC), 48000 Hz, mono, fltp, 78 kb/s\n"
           "  Stream #0:2[0x102]: Audio: ac3 (AC-3 / 0x332D4341), 0 channels, fltp\n"
           "  Stream #0:4[0x104](eng): Subtitle: dvb_teletext\n"
        << "1:aac:early,2:ac3:none,3:mp2:early"
        << "4:dvb_teletext:early,5:dvb_subtitle:early" << 0;
    // Recorded from a Matroska file with its own subtitles and their font;
    // the tool's complaint about the attachment is no sound stream's.
    QTest::newRow("subtitles and a font")
        << "[matroska,webm @ 0x563ced032840] Could not find codec parameters for stream 3 "
           "(Attachment: none): unknown codec\n"
           "Input #0, matroska,webm, from 'own.mkv':\n"
           "  Stream #0:0: Video: h264 (High), yuv420p(tv, progressive), 320x240 [SAR 1:1 DAR "
           "4:3], 25 fps, 25 tbr, 1k tbn\n"
           "  Stream #0:1: Audio: aac (LC), 44100 Hz, mono, fltp\n"
           "  Stream #0:2: Subtitle: ass\n"
           "    Metadata:\n      title           : Subtitle: not a stream\n"
           "  Stream #0:3: Attachment: none\n"
           "    Metadata:\n      filename        : DejaVuSans.ttf\n"
           "      mimetype        : font/ttf\n"
        << "1:aac:early"
        << "2:ass:early" << 1;
    // Streams after "Output #" are not the input's, so none are listed.
    QTest::newRow("the outputs are no input's")
        << "  Stream #0:0: Video: h264, yuv420p, 160x120, 25 fps\n"
           "Output #0, mp4, to 'x.mp4':\n"
           "  Stream #0:0: Subtitle: mov_text\n"
        << ""
        << "" << 0;
}

// Parses each report and compares the listed sound and subtitle streams and the attachment count.
void TestGetMediaInfoThread::streamsOfTheReport()
{
    QFETCH(QString, report);
    QFETCH(QString, sound);
    QFETCH(QString, subtitles);
    QFETCH(int, attachments);

    VoiceData record;
    // No problem pointer is passed here: only success is checked.
    QVERIFY(GetMediaInfoThread::parseMediaInfo(&record, report));
    QCOMPARE(described(record.audioStreams), sound);
    QCOMPARE(described(record.subtitleStreams), subtitles);
    QCOMPARE(record.attachmentCount, attachments);
    // Every line read counts, as the record has always counted them.
    QCOMPARE(record.audioStreamCount,
             int(report.count(QRegularExpression("Stream #0:\\d+.*Audio:"))));
}

// The picture fields must stay those of the first stream, which is not a cover, whatever else the
// report holds. Only the rotation changes from row to row.
void TestGetMediaInfoThread::pictureTurnedWhenShown_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("rotation");
    const QString video = "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), "
                          "yuv420p(progressive), 320x180 [SAR 1:1 DAR 16:9], 25 fps (default)\n";
    const QString sound = "  Stream #0:1[0x2](und): Audio: aac (LC), 44100 Hz, mono, fltp\n";
    // Builds the side-data lines that follow a stream line and give its turn.
    const auto sideData = [](const QString &degrees) {
        return "    Side data:\n      displaymatrix: rotation of " + degrees + " degrees\n";
    };
    // Without side data the rotation stays 0.
    QTest::newRow("upright") << kDuration + video + sound << 0;
    // A turn of -90 degrees is stored as 270.
    QTest::newRow("a phone's portrait picture")
        << kDuration + video + sideData("-90.00") + sound << 270;
    QTest::newRow("a quarter turn the other way") << kDuration + video + sideData("90.00") << 90;
    QTest::newRow("upside down") << kDuration + video + sideData("180.00") << 180;
    // The tool takes the angle to whole degrees and turns by a quarter only
    // within one degree of one; other angles it draws at the stored size.
    QTest::newRow("within a degree of a quarter") << kDuration + video + sideData("-89.60") << 270;
    // 88.50 is expected to leave the picture unturned, while -89.60 above is taken as a quarter
    // turn.
    QTest::newRow("a degree off a quarter") << kDuration + video + sideData("88.50") << 0;
    QTest::newRow("an eighth of a turn") << kDuration + video + sideData("45.00") << 0;
    // A bare tag (Matroska keeps one from a phone's file) is not applied.
    QTest::newRow("the rotate tag")
        << kDuration + video + "    Metadata:\n      rotate          : 90\n" + sound << 0;
    // The tag is not applied in capitals either.
    QTest::newRow("the rotate tag in capitals")
        << kDuration + video + "    Metadata:\n      ROTATE          : 90\n" + sound << 0;
    // The captions are drawn on the first picture that is no cover, by
    // stream number: another picture's size, turn, rate, bit rate and codec
    // are not its.
    const QString second = "  Stream #0:2: Video: hevc, yuv420p, 640x360, 900 kb/s, 10 fps\n";
    // The turn belongs to the second picture, so the first stays unturned. Its rate, bit rate and
    // codec are not taken either.
    QTest::newRow("a second picture turned")
        << kDuration + video + sound + second + sideData("-90.00") << 0;
    // The stream with the lower number is listed second, and its own turn of 90 is the one used.
    QTest::newRow("the first picture listed after another")
        << kDuration + "  Program 1\n" + second + sideData("-90.00") + "  Program 2\n" + video +
               sideData("90.00") + sound
        << 90;
    // A cover picture's turn is not the film's.
    QTest::newRow("a cover turned")
        << kDuration + video + sound +
               "  Stream #0:2: Video: mjpeg, yuvj420p, 600x600, 90k tbn (attached pic)\n" +
               sideData("-90.00")
        << 0;
}

// Width and height stay as stored, 320x180, for every row. The turn is kept apart in rotation.
void TestGetMediaInfoThread::pictureTurnedWhenShown()
{
    QFETCH(QString, report);
    QFETCH(int, rotation);
    VoiceData record;
    QVERIFY(GetMediaInfoThread::parseMediaInfo(&record, report));
    QCOMPARE(record.width, 320);
    QCOMPARE(record.height, 180);
    QCOMPARE(record.rotation, rotation);
    QCOMPARE(record.frameRate, 25);
    // The first picture's line has no kb/s field, so the bit rate stays 0 even when another
    // picture gives one.
    QCOMPARE(record.videoBitrate, 0);
    QCOMPARE(record.videoCodec, QStringLiteral("h264"));
    QVERIFY2(record.videoStreamInfo.contains("320x180"), qPrintable(record.videoStreamInfo));
}

// A real clip carrying a rotation: the probed size stays as stored.
void TestGetMediaInfoThread::phoneRecordingIsShownTurned()
{
    const QString clip = m_work.filePath("sideways.mp4");
    QVERIFY(MediaShapes::blackClip(clip, 320, 180, "rotate=90"));
    const std::unique_ptr<VoiceData> record = probed(clip);
    QVERIFY(record);
    QCOMPARE(QSize(record->width, record->height), QSize(320, 180));
    // Either quarter turn is accepted: 90 or 270.
    QCOMPARE(record->rotation % 180, 90);
}

// Each row gives the tool's output, whether a first sound frame is found, and the byte position
// and time in microseconds expected from it.
void TestGetMediaInfoThread::readDataLook_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("found");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("time");

    const QString info = "[Parsed_ashowinfo_0 @ 0x55b1ce0c7880] n:0 pts:478976 pts_time:%1 "
                         "pos:%2 fmt:fltp channels:1 chlayout:mono rate:48000 nb_samples:1024 "
                         "checksum:BCA4B087 plane_checksums: [ BCA4B087 ]\n";
    // pts_time 9.97867 s becomes 9978670 microseconds, and pos becomes the byte count.
    QTest::newRow("sound 10 s late")
        << "Stream mapping:\n  Stream #0:1 -> #0:0 (aac (native) -> pcm_s16le (native))\n" +
               info.arg("9.97867", "63920")
        << true << qint64(63920) << qint64(9978670);
    // An unknown position, -1, is kept as it is, and the time is still read.
    QTest::newRow("a position the tool does not know")
        << info.arg("0.5", "-1") << true << qint64(-1) << qint64(500000);
    // Later versions of the tool leave out the frame's position: the look
    // still found the stream, as far as it read.
    QTest::newRow("a line without the position")
        << "[Parsed_ashowinfo_0 @ 0x55b1ce0c7880] n:0 pts:478976 pts_time:9.97867 fmt:fltp "
           "channels:1 chlayout:mono rate:48000 nb_samples:1024\n"
        << true << qint64(-1) << qint64(9978670);
    // The file's time stamps begin 1.39 s in: the frame lies 10 s into the file.
    QTest::newRow("a time counted from where the file's time begins")
        << "Input #0, mpegts, from 'lateac3.ts':\n"
           "  Duration: 00:00:16.01, start: 1.389978, bitrate: 8641 kb/s\n" +
               info.arg("11.3947", "11023004")
        << true << qint64(11023004) << qint64(10004722);
    // 1.2e+06 s is read as 1200000000000 microseconds.
    QTest::newRow("a time in exponent form")
        << info.arg("1.2e+06", "900000000") << true << qint64(900000000) << qint64(1200000000000);
    // A time before the file's start comes out as 0, not negative.
    QTest::newRow("before the file's start counts from it")
        << info.arg("-0.021333", "188") << true << qint64(188) << qint64(0);
    // What the look at an empty track says when it has read the file through.
    QTest::newRow("nothing found")
        << "[abuffer @ 0x5637ecd92b40] Error setting option time_base to value 1/0.\n"
           "Error configuring filter graph\nConversion failed!\n"
        << false << qint64(0) << qint64(0);
    // A frame whose time is NOPTS counts as nothing found.
    QTest::newRow("a frame without a time")
        << info.arg("NOPTS", "63920") << false << qint64(0) << qint64(0);
}

// The byte and time outputs are compared only when something was found.
void TestGetMediaInfoThread::readDataLook()
{
    QFETCH(QString, output);
    QFETCH(bool, found);
    QFETCH(qint64, bytes);
    QFETCH(qint64, time);

    qint64 readBytes = 0;
    qint64 readTime = 0;
    QCOMPARE(GetMediaInfoThread::readDataLook(output, &readBytes, &readTime), found);
    if (found) {
        QCOMPARE(readBytes, bytes);
        QCOMPARE(readTime, time);
    }
}

// Checks that the arguments for a file past the look's limit read the same file within that limit,
// and find the same first sound as a full read.
void TestGetMediaInfoThread::dataLookOfALargeFileStopsAtItsLimit()
{
    // A name the look must take as it is, blanks, commas and a colon included.
    const QString folder = m_work.filePath("a dir, with commas");
    QVERIFY(QDir().mkpath(folder));
    const QString tone = m_work.filePath("tone.wav");
    QVERIFY(MediaShapes::tone(tone, 1));
    const QString clip = folder + "/late:sound, 10 s.ts";
    QVERIFY(MediaShapes::lateSound(clip, tone, 10));

    const qint64 size = QFileInfo(clip).size();
    // Below the limit, the path is passed to the tool as an argument of its own.
    const QStringList small = GetMediaInfoThread::dataLookArguments(clip, size, 1);
    QVERIFY(small.contains(clip));
    // Told that the file is larger than the limit, the look reads the same
    // file within it, and still finds the sound where it lies.
    const QStringList large =
        GetMediaInfoThread::dataLookArguments(clip, GetMediaInfoThread::kDataLookLimit + 1, 1);
    // Past the limit, the path no longer stands alone among the arguments, and the limit's number
    // appears in them instead.
    QVERIFY(!large.contains(clip));
    QVERIFY(large.join(' ').contains(QString::number(GetMediaInfoThread::kDataLookLimit)));
    // Start at -1 so a read that sets nothing is seen.
    qint64 bytes[2] = {-1, -1};
    qint64 times[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        QString output;
        TestSupport::runProgram("ffmpeg", i == 0 ? small : large, &output);
        QVERIFY2(GetMediaInfoThread::readDataLook(output, &bytes[i], &times[i]),
                 qPrintable(output));
    }
    // Both runs must find the first sound at the same byte and time.
    QCOMPARE(bytes[1], bytes[0]);
    QCOMPARE(times[1], times[0]);
    // The sound lies 10 s in, and 50 ms either way is allowed.
    QVERIFY2(qAbs(times[0] - 10000000) < 50000, qPrintable(QString::number(times[0])));
    QVERIFY(bytes[0] > 0 && bytes[0] < size);
}

// Each row chooses the file size and the reason the log line must give.
void TestGetMediaInfoThread::trackLeftOutIsToldWhy_data()
{
    QTest::addColumn<bool>("large");
    QTest::addColumn<QString>("said");
    // A track read through to its end is said to hold nothing the tool can read.
    QTest::newRow("read through") << false << "carries nothing the media tool can read";
    // Its sound may lie further than the look goes: the log says where it stopped.
    QTest::newRow("larger than the look goes")
        << true << "the look for its first sound stopped at its limit of 256 MiB";
}

// A sound track whose first sound the look does not find is left out, and
// the log says so, and why.
void TestGetMediaInfoThread::trackLeftOutIsToldWhy()
{
    QFETCH(bool, large);
    QFETCH(QString, said);
    const QString tone = m_work.filePath("tone.wav");
    QVERIFY(MediaShapes::tone(tone, 1));
    const QString recording = m_work.filePath("empty track.ts");
    QVERIFY(MediaShapes::emptySoundTrack(recording, tone, 0));
    QString probedFile = recording;
    QTemporaryDir app;
    // For the large case, the probe is given a sparse file past the limit. A wrapper script in a
    // separate application folder passes the recording to the real tool in its place.
    if (large) {
        // A sparse file past the limit, which the media tool (a wrapper of
        // the real one) reads as the recording: its look finds nothing.
        probedFile = m_work.filePath("large.ts");
        // The file is resized rather than written, so it is only 1 MiB past the limit.
        QFile file(probedFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Resizing leaves the file sparse, so the test uses little disk.
        QVERIFY(file.resize(GetMediaInfoThread::kDataLookLimit + 1024 * 1024));
        file.close();
        // The script rebuilds its arguments one by one. Any argument that ends with the large
        // file's path has that ending swapped for the recording's path, and the real tool is then
        // run with the result.
        QVERIFY(FakePrograms::writeScript(
            app.filePath("ffmpeg"),
            QStringLiteral("for argument do\n"
                           "  shift\n"
                           "  case \"$argument\" in\n"
                           "    *'%2') argument=\"${argument%%'%2'}%3\" ;;\n"
                           "  esac\n"
                           "  set -- \"$@\" \"$argument\"\n"
                           "done\n"
                           "exec \"%1\" \"$@\"\n")
                .arg(QStandardPaths::findExecutable("ffmpeg"), probedFile, recording)));
        // The probe looks for the tool in the application folder, so the wrapper is used instead
        // of the system's.
        g_AppDirPath = app.path();
    }
    // Static because the handler is a capture-less lambda, which is needed to convert it to a
    // QtMessageHandler, and so it can only reach static data.
    static QStringList lines;
    lines.clear();
    // Every message logged during the probe is collected. The old handler is put back right after.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { lines << text; });
    const std::unique_ptr<VoiceData> record = probed(probedFile);
    qInstallMessageHandler(previous);
    // The work folder, with no tool in it, is the application folder again, as initTestCase set
    // it.
    g_AppDirPath = m_work.path();
    QVERIFY(record);
    QCOMPARE(described(record->audioStreams), QString("1:aac:early,2:ac3:none"));
    // Exactly one line about the second sound stream of the probed file must be logged.
    const QStringList told = lines.filter("Sound stream 2 of " + probedFile);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(said) && told.first().endsWith("the track is left out"),
             qPrintable(told.first()));
}

// Each row names a kind of clip, the delay of its sound in seconds and the expected sound streams.
void TestGetMediaInfoThread::lateAndEmptySoundTracks_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<double>("delay");
    QTest::addColumn<QString>("sound");

    // Within the media tool's default look: nothing more to look for.
    QTest::newRow("sound 3 s late") << "late" << 3.0 << "1:aac:early";
    // At 10 s the first sound lies past the tool's default look, so the track is marked late.
    QTest::newRow("sound 10 s late") << "late" << 10.0 << "1:aac:late";
    // The empty second track gets "none" beside an early first track.
    QTest::newRow("an empty second track") << "empty track" << 0.0 << "1:aac:early,2:ac3:none";
    QTest::newRow("sound 10 s late and an empty second track")
        << "empty track" << 10.0 << "1:aac:late,2:ac3:none";
    // The tool shifts a decoded frame's time to where its output starts,
    // which the tone from the start puts at the late track's first frame.
    QTest::newRow("a track 10 s late beside sound from the start")
        << "late beside sound" << 10.0 << "1:mp2:early,2:ac3:late";
    // The programs listed apart still give streams in number order, with the empty one as "none".
    QTest::newRow("two programs listed apart from their numbers")
        << "two programs" << 0.0 << "1:aac:early,2:ac3:none,3:mp2:early";
}

// Builds the clip of the row's kind from a 1 s tone, probes it, and checks the stream list and
// where late sound lies.
void TestGetMediaInfoThread::lateAndEmptySoundTracks()
{
    QFETCH(QString, shape);
    QFETCH(double, delay);
    QFETCH(QString, sound);

    const QString tone = m_work.filePath("tone.wav");
    QVERIFY(MediaShapes::tone(tone, 1));
    const QString clip = m_work.filePath("recording.ts");
    // Any shape not named here makes a clip with an empty track.
    if (shape == "late")
        QVERIFY(MediaShapes::lateSound(clip, tone, delay));
    else if (shape == "late beside sound")
        QVERIFY(MediaShapes::lateTrackBesideSound(clip, tone));
    else if (shape == "two programs")
        QVERIFY(MediaShapes::programsListedApart(clip, tone));
    else
        QVERIFY(MediaShapes::emptySoundTrack(clip, tone, delay));

    const std::unique_ptr<VoiceData> record = probed(clip);
    QVERIFY(record);
    QCOMPARE(described(record->audioStreams), sound);
    QCOMPARE(record->hasVideo, 1);
    // Only late streams carry a found time and byte position to check.
    for (const MediaStream &stream : qAsConst(record->audioStreams)) {
        if (stream.data != MediaStream::Data::Late)
            continue;
        // Where its first sound lies: 10 s in, less the encoder's lead-in.
        QVERIFY2(qAbs(stream.dataTime - qRound64(delay * 1e6)) < 50000,
                 qPrintable(QString::number(stream.dataTime)));
        // The found byte position must lie inside the file.
        QVERIFY(stream.dataBytes > 0 && stream.dataBytes < record->fileSize);
    }
}

// Each row makes a file with the media tool from the given arguments and lists the fields a probe
// must give.
void TestGetMediaInfoThread::probeRealFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Fields>("expected");

    // A 2 s 440 Hz tone, shared by the rows with sound.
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
    // A rate of 30000/1001 is expected to come out as 30.
    QTest::newRow("NTSC rate")
        << "ntsc.mp4"
        << QStringList{"-f",   "lavfi",  "-i", "testsrc=size=160x120:rate=30000/1001:duration=1",
                       "-c:v", "libx264"}
        << Fields{{"hasVideo", 1}, {"frameRate", 30}, {"hasAudio", 0}};
    // With no picture, a frame rate of 30 is still expected, with stereo sound at 44100 Hz.
    QTest::newRow("sound only")
        << "sound.m4a" << sine + QStringList{"-ac", "2", "-c:a", "aac"}
        << Fields{{"duration", qint64(2000000)}, {"hasVideo", 0},  {"hasAudio", 1}, {"channels", 2},
                  {"sampleRate", 44100},         {"frameRate", 30}};
    QTest::newRow("path holding Output")
        << "My Output/OUTPUT take.mp4"
        << QStringList{"-f",   "lavfi",   "-i",        "testsrc=size=320x240:rate=25:duration=2",
                       "-c:v", "libx264", "-metadata", "title=Output test"}
        << Fields{{"duration", qint64(2000000)}, {"hasVideo", 1}, {"width", 320}};
    // A one-frame cover picture is stored as an attached picture, so the probe is expected to
    // report no video and a width of 0.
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

// Makes a real file and probes it on the thread, then checks the record and its fields.
void TestGetMediaInfoThread::probeRealFiles()
{
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(Fields, expected);

    const QString path = m_work.filePath(name);
    // Names with a folder, such as "My Output/...", need that folder first.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(TestSupport::makeMedia(path, arguments));

    GetMediaInfoThread thread;
    thread.filePath = path;
    thread.start();
    QVERIFY(thread.wait(FakePrograms::kHangLimitMs));
    QVERIFY(thread.mediaInfo);
    // The record is taken from the thread, and the thread's pointer is cleared.
    std::unique_ptr<VoiceData> record(thread.mediaInfo);
    thread.mediaInfo = nullptr;

    // The record and its process must belong to the test's thread, not the finished probe thread.
    QCOMPARE(record->thread(), QThread::currentThread());
    QCOMPARE(record->process.thread(), QThread::currentThread());
    QCOMPARE(record->filePath, path);
    QCOMPARE(record->fileName, QFileInfo(path).fileName());
    // The record's size matches the file on disk.
    QCOMPARE(record->fileSize, QFileInfo(path).size());
    const Fields actual = fieldsOf(*record);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(actual.value(it.key()) == it.value(),
                 qPrintable(
                     QString("%1: %2, expected %3")
                         .arg(it.key(), actual.value(it.key()).toString(), it.value().toString())));
}

// A text file still gives a record with its name and size. The media fields stay empty.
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
    // "just some words\n" is 16 bytes.
    QCOMPARE(record->fileSize, qint64(16));
    QCOMPARE(record->hasVideo, 0);
    QCOMPARE(record->hasAudio, 0);
    QCOMPARE(record->duration, qint64(0));
}

// With PATH pointed at an empty folder and no tool in the application folder, no tool can be
// found.
void TestGetMediaInfoThread::missingMediaToolGivesNoRecord()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    // cleanup puts PATH back after this test.
    qputenv("PATH", empty.path().toUtf8());
    GetMediaInfoThread thread;
    thread.filePath = m_work.filePath("clip.mp4");
    thread.start();
    QVERIFY(thread.wait(FakePrograms::kHangLimitMs));
    // Without the tool, the thread leaves no record at all.
    QCOMPARE(thread.mediaInfo, nullptr);
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestGetMediaInfoThread)
#include "tst_getmediainfothread.moc"
