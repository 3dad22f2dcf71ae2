/*
 * Builds small media files with particular shapes for tests (speech, a tone, sound that starts
 * late, empty or damaged tracks, reordered program tables) and reads such files back to describe
 * them. Most makers hand an ffmpeg-style option list to TestSupport::makeMedia and return its
 * result. A few then rewrite bytes of what was made, either in a temporary file next to the target
 * that is removed afterwards, or in the target itself. The readers run ffprobe or ffmpeg through
 * TestSupport::runProgram and turn the output into short strings, lists or numbers that tests
 * compare. Every maker returns false on failure, and some also log a warning naming the file.
 */
#include "MediaShapes.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace MediaShapes {

namespace {

// Formats seconds with exactly three decimals for filter arguments; 2.5 becomes "2.500" and 4
// becomes "4.000".
QString seconds(double value)
{
    return QString::number(value, 'f', 3);
}

} // namespace

bool speech(const QString &wavPath, const QString &text)
{
    QString output;
    // runProgram's result is treated as the exit status, so only 0 counts as success; on failure
    // the collected output goes into the warning.
    if (TestSupport::runProgram("flite", {"-voice", "slt", "-t", text, "-o", wavPath}, &output) ==
        0)
        return true;
    qWarning("flite failed for %s: %s", qPrintable(wavPath), qPrintable(output));
    return false;
}

bool tone(const QString &wavPath, double length)
{
    // A 440 Hz sine generated by the lavfi input, as long as `length` seconds.
    return TestSupport::makeMedia(
        wavPath, {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + seconds(length)});
}

qint64 soundStart(const QString &wavPath)
{
    QString output;
    // Returns -1 when ffmpeg fails, so callers cannot tell a failed run from sound that never
    // begins (see below).
    if (TestSupport::runProgram("ffmpeg",
                                {"-hide_banner", "-nostdin", "-i", wavPath, "-af",
                                 "silencedetect=noise=-40dB:duration=0.05", "-f", "null", "-"},
                                &output) != 0)
        return -1;
    // Silence from the start ends where the sound begins; without one there,
    // it begins at once.
    static const QRegularExpression start("silence_start: (-?[0-9.e-]+)");
    static const QRegularExpression end("silence_end: ([0-9.]+)");
    const QRegularExpressionMatch first = start.match(output);
    const QRegularExpressionMatch firstEnd = end.match(output);
    // A first silence_start within a millisecond of 0 means the file opens with silence; any other
    // first silence, or none at all, means sound from the very start, so 0 is returned.
    if (!first.hasMatch() || qAbs(first.captured(1).toDouble()) > 0.001)
        return 0;
    // The first silence_end is taken as the end of that opening silence and turned into
    // milliseconds, e.g. "silence_end: 1.234" gives 1234; a silence that never ends gives -1.
    return firstEnd.hasMatch() ? qRound64(firstEnd.captured(1).toDouble() * 1000.0) : -1;
}

bool lateSound(const QString &path, const QString &sound, double delaySeconds)
{
    // The suffix only picks codecs; files with any other suffix keep the libx264/aac defaults.
    const QString suffix = QFileInfo(path).suffix();
    QStringList codecs{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"};
    // For "ts" the defaults are extended, while "mpg" and "webm" replace them entirely with codecs
    // those containers take.
    if (suffix == "ts")
        codecs << "-ar"
               << "48000"
               << "-f"
               << "mpegts";
    else if (suffix == "mpg")
        codecs = QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-ar", "48000", "-f", "mpeg"};
    else if (suffix == "webm")
        codecs = QStringList{"-c:v",      "libvpx-vp9", "-deadline", "realtime",
                             "-cpu-used", "8",          "-c:a",      "libopus"};
    // The black picture runs 4 s past the delay and the sound input is shifted by -itsoffset, so
    // delaySeconds 1.5 gives a 5.500 s picture with sound starting at 1.500.
    return TestSupport::makeMedia(
        path,
        QStringList{"-f", "lavfi", "-i",
                    "color=c=black:s=160x120:r=10:d=" + seconds(delaySeconds + 4), "-itsoffset",
                    seconds(delaySeconds), "-i", sound, "-map", "0:v", "-map", "1:a"} +
            codecs);
}

bool latePicture(const QString &path, const QString &sound)
{
    // Here -itsoffset precedes the lavfi colour input, so it is the picture that starts at 10 s
    // and lasts 2 s, while apad stretches the sound to 14 s to cover it.
    return TestSupport::makeMedia(path, {"-itsoffset", "10",
                                         "-f",         "lavfi",
                                         "-i",         "color=c=black:s=160x120:r=10:d=2",
                                         "-i",         sound,
                                         "-map",       "0:v",
                                         "-map",       "1:a",
                                         "-af",        "apad=whole_dur=14",
                                         "-c:v",       "libx264",
                                         "-pix_fmt",   "yuv420p",
                                         "-c:a",       "aac",
                                         "-ar",        "48000",
                                         "-f",         "mpegts"});
}

bool twoSoundTracks(const QString &path, double length, const QString &firstSound,
                    double secondSeconds)
{
    // The video is `length` seconds long; the second audio track is an 880 Hz sine of
    // secondSeconds, which may differ from both the video and the first sound.
    return TestSupport::makeMedia(
        path, {"-f",       "lavfi",
               "-i",       "color=c=black:s=160x120:r=10:d=" + seconds(length),
               "-i",       firstSound,
               "-f",       "lavfi",
               "-i",       "sine=frequency=880:duration=" + seconds(secondSeconds),
               "-map",     "0:v",
               "-map",     "1:a",
               "-map",     "2:a",
               "-c:v",     "libx264",
               "-pix_fmt", "yuv420p",
               "-c:a",     "aac"});
}

bool emptySoundTrack(const QString &path, const QString &sound, double delaySeconds)
{
    // Like lateSound in MPEG-TS, plus a second audio track from anullsrc trimmed to zero samples
    // and encoded as AC-3, so that track exists but holds no sound.
    return TestSupport::makeMedia(
        path, {"-f",         "lavfi",
               "-i",         "color=c=black:s=160x120:r=10:d=" + seconds(delaySeconds + 4),
               "-itsoffset", seconds(delaySeconds),
               "-i",         sound,
               "-f",         "lavfi",
               "-i",         "anullsrc=r=48000:cl=stereo,atrim=end_sample=0",
               "-map",       "0:v",
               "-map",       "1:a",
               "-map",       "2:a",
               "-c:v",       "libx264",
               "-pix_fmt",   "yuv420p",
               "-c:a:0",     "aac",
               "-ar:a:0",    "48000",
               "-c:a:1",     "ac3",
               "-f",         "mpegts"});
}

bool programsListedApart(const QString &path, const QString &sound)
{
    const QString made = path + ".made.ts";
    // Program A gets streams 0 and 3, program B streams 0, 1 and 2; the made file is only an
    // intermediate that is reordered below.
    const bool written =
        TestSupport::makeMedia(made, {"-f",       "lavfi",
                                      "-i",       "testsrc=size=160x120:rate=25:duration=4",
                                      "-i",       sound,
                                      "-f",       "lavfi",
                                      "-i",       "anullsrc=r=48000:cl=stereo,atrim=end_sample=0",
                                      "-f",       "lavfi",
                                      "-i",       "sine=f=880:duration=4",
                                      "-map",     "0:v",
                                      "-map",     "1:a",
                                      "-map",     "2:a",
                                      "-map",     "3:a",
                                      "-c:v",     "libx264",
                                      "-pix_fmt", "yuv420p",
                                      "-c:a:0",   "aac",
                                      "-ar:a:0",  "48000",
                                      "-c:a:1",   "ac3",
                                      "-c:a:2",   "mp2",
                                      "-ar:a:2",  "48000",
                                      "-program", "title=A:st=0:st=3",
                                      "-program", "title=B:st=0:st=1:st=2",
                                      "-f",       "mpegts"});
    // The intermediate is read and then removed whether or not reading worked; if making failed,
    // bytes stays empty and the check below fails.
    QFile file(made);
    const QByteArray bytes =
        written && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.remove();
    // Program A's table packets that come before program B's first one go
    // just after it; each keeps its own identifier and counter.
    constexpr int kPacket = 188;
    constexpr int kTableA = 0x1000;
    constexpr int kTableB = 0x1001;
    // Reads the 13-bit packet identifier from the second and third bytes of the 188-byte packet
    // starting at `at`.
    const auto pid = [&bytes](int at) {
        return ((quint8(bytes.at(at + 1)) & 0x1f) << 8) | quint8(bytes.at(at + 2));
    };
    QByteArray before;
    QByteArray moved;
    int at = 0;
    // Walks whole packets up to the first one carrying kTableB, sorting kTableA packets into
    // `moved` and all others into `before`.
    for (; at + kPacket <= bytes.size() && pid(at) != kTableB; at += kPacket)
        (pid(at) == kTableA ? moved : before) += bytes.mid(at, kPacket);
    // Fails when nothing was read, the size is not a whole number of packets, no kTableB packet
    // was found, or no kTableA packet came before it.
    if (bytes.isEmpty() || bytes.size() % kPacket || at + kPacket > bytes.size() ||
        moved.isEmpty()) {
        qWarning("no program tables to reorder in %s", qPrintable(made));
        return false;
    }
    // Only the kTableA packets move; every packet keeps its bytes, and everything after B's first
    // table packet stays in place.
    const QByteArray reordered = before + bytes.mid(at, kPacket) + moved + bytes.mid(at + kPacket);
    return TestSupport::writeFile(path, reordered);
}

bool emptyTrackBetweenSounds(const QString &path)
{
    const bool webm = path.endsWith(".webm");
    // Stream 1:a is mapped twice and the bitstream filter on the second audio output is set to
    // drop its packets, leaving an empty track between the 4 s and 7 s sines.
    return TestSupport::makeMedia(
        path, QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=4", "-f",
                          "lavfi", "-i", "sine=frequency=440:duration=4", "-f", "lavfi", "-i",
                          "sine=frequency=660:duration=7", "-map", "0:v", "-map", "1:a", "-map",
                          "1:a", "-map", "2:a", "-pix_fmt", "yuv420p", "-bsf:a:1", "noise=drop=1"} +
                  (webm ? QStringList{"-c:v", "libvpx-vp9", "-deadline", "realtime",
                                      "-cpu-used", "8", "-c:a", "libopus"}
                        : QStringList{"-c:v", "libx264", "-c:a", "aac"}));
}

bool twoPicturesInTwoPrograms(const QString &path)
{
    // Program number 2 is listed first and holds the first picture (192x108), while program 1
    // holds the later 320x180 picture, so program order and stream order disagree.
    return TestSupport::makeMedia(
        path, {"-f",       "lavfi",
               "-i",       "testsrc=size=192x108:rate=25:duration=8",
               "-f",       "lavfi",
               "-i",       "sine=f=440:duration=8",
               "-f",       "lavfi",
               "-i",       "testsrc2=size=320x180:rate=10:duration=8",
               "-f",       "lavfi",
               "-i",       "sine=f=660:duration=8",
               "-map",     "0:v",
               "-map",     "1:a",
               "-map",     "2:v",
               "-map",     "3:a",
               "-c:v",     "libx264",
               "-pix_fmt", "yuv420p",
               "-c:a",     "mp2",
               "-program", "title=Two:program_num=2:st=0:st=1",
               "-program", "title=One:program_num=1:st=2:st=3",
               "-f",       "mpegts"});
}

bool lateTrackBesideSound(const QString &path, const QString &sound)
{
    // The picture is held at a constant 8 Mbit/s for 16 s beside a 660 Hz track, and the third
    // input's sound is shifted by 10 s, so about 10 MB of data come before that sound starts.
    return TestSupport::makeMedia(
        path,
        {"-f",         "lavfi",     "-i",           "testsrc2=size=320x240:rate=25:duration=16",
         "-f",         "lavfi",     "-i",           "sine=f=660:duration=16",
         "-itsoffset", "10",        "-i",           sound,
         "-map",       "0:v",       "-map",         "1:a",
         "-map",       "2:a",       "-c:v",         "libx264",
         "-preset",    "ultrafast", "-b:v",         "8M",
         "-minrate",   "8M",        "-maxrate",     "8M",
         "-bufsize",   "2M",        "-x264-params", "nal-hrd=cbr",
         "-pix_fmt",   "yuv420p",   "-c:a:0",       "mp2",
         "-ar:a:0",    "48000",     "-c:a:1",       "ac3",
         "-ar:a:1",    "48000",     "-f",           "mpegts"});
}

bool unknownSubtitleTrack(const QString &path)
{
    const QString subtitles = path + ".srt";
    const QString made = path + ".made.mkv";
    // The subtitle file is written first because the mux reads it as input 2; it is removed
    // whatever happened.
    const bool written =
        TestSupport::writeFile(subtitles, "1\n00:00:00,200 --> 00:00:01,500\nOWN WORDS\n") &&
        TestSupport::makeMedia(
            made, {"-f",   "lavfi",   "-i",       "testsrc=size=160x120:rate=25:duration=2",
                   "-f",   "lavfi",   "-i",       "sine=duration=2",
                   "-i",   subtitles, "-map",     "0:v",
                   "-map", "1:a",     "-map",     "2:s",
                   "-c:v", "libx264", "-pix_fmt", "yuv420p",
                   "-c:a", "aac",     "-c:s",     "srt"});
    QFile::remove(subtitles);
    QFile file(made);
    // Both the made Matroska file and the subtitle file are gone after this point; only `bytes`
    // remains.
    QByteArray bytes = written && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.remove();
    // An identifier of the same length: every size in the file stays right.
    if (bytes.count("S_TEXT/UTF8") != 1) {
        qWarning("no single subtitle track in %s", qPrintable(made));
        return false;
    }
    return TestSupport::writeFile(path, bytes.replace("S_TEXT/UTF8", "S_TEXT/USFX"));
}

bool blackClip(const QString &path, int width, int height, const QString &tag)
{
    const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
    // Three seconds of black picture at 25 frames per second in the requested size.
    const QStringList picture{
        "-f",   "lavfi",   "-i",       "color=c=black:s=" + size + ":r=25:d=3",
        "-c:v", "libx264", "-pix_fmt", "yuv420p"};
    // Without a tag the clip is written straight to `path`, with no intermediate file.
    if (tag.isEmpty())
        return TestSupport::makeMedia(path, picture);
    const QString upright = path + ".upright.mp4";
    // With a tag, a plain clip is made first and then stream-copied into `path`, with `tag` passed
    // unchanged as the value of -metadata:s:v:0 so only metadata differs; the intermediate is
    // removed even if either step failed.
    const bool made =
        TestSupport::makeMedia(upright, picture) &&
        TestSupport::makeMedia(path, {"-i", upright, "-c", "copy", "-metadata:s:v:0", tag});
    QFile::remove(upright);
    return made;
}

bool cutBetweenKeyFrames(const QString &path)
{
    // Key frames every 4 s; the cut at 2 s keeps the frames before the next
    // one, which need the key frame it left out.
    const QString recording = path + ".whole.mp4";
    // With -g and -keyint_min at 100 and a rate of 25, key frames fall every 4 s (at 0, 4 and 8
    // s); -sc_threshold 0 stops extra key frames at scene changes, and -copyinkf keeps the frames
    // from 2 s to 4 s that precede the next key frame.
    const bool made =
        TestSupport::makeMedia(recording,
                               {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=9",
                                "-c:v", "libx264", "-g", "100", "-keyint_min", "100",
                                "-sc_threshold", "0", "-pix_fmt", "yuv420p"}) &&
        TestSupport::makeMedia(
            path, {"-i", recording, "-ss", "2", "-c", "copy", "-copyinkf", "-f", "mpegts"});
    QFile::remove(recording);
    return made;
}

bool damagedSoundTrack(const QString &path)
{
    // Opus audio in Matroska, so the OpusHead header sits in the file as plain bytes that can be
    // found and patched.
    if (!TestSupport::makeMedia(path,
                                {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2",
                                 "-f", "lavfi", "-i", "sine=duration=2", "-c:v", "libx264",
                                 "-pix_fmt", "yuv420p", "-c:a", "libopus", "-f", "matroska"}))
        return false;
    QFile file(path);
    // Read-write because the patch goes into the file itself rather than a copy.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // The header's channel mapping family (its 19th byte): 1 promises a
    // mapping table that the header does not hold.
    const int header = bytes.indexOf("OpusHead");
    if (header < 0 || header + 19 > bytes.size()) {
        qWarning("no Opus header in %s", qPrintable(path));
        return false;
    }
    // Only one byte changes, so writing the whole buffer back from offset 0 keeps the file's size
    // and layout.
    bytes[header + 18] = 1;
    return file.seek(0) && file.write(bytes) == bytes.size();
}

namespace {

// The file's own list of streams: an MPEG-TS file lists them again in its programs.
QJsonArray probedStreams(const QString &path)
{
    QString output;
    TestSupport::runProgram("ffprobe",
                            {"-v", "error", "-show_entries",
                             "stream=codec_type,codec_name,width,height", "-of", "json", path},
                            &output);
    // ffprobe's exit status is ignored; if it fails or prints no JSON, the parsed object is empty
    // and so is the returned array.
    return QJsonDocument::fromJson(output.toUtf8()).object().value("streams").toArray();
}

} // namespace

QString streamKinds(const QString &path)
{
    // Yields kinds in stream order, e.g. "video,audio,audio"; an unreadable file gives an empty
    // string.
    QStringList kinds;
    for (const QJsonValue &stream : probedStreams(path))
        kinds << stream.toObject().value("codec_type").toString();
    return kinds.join(',');
}

QList<double> soundLengths(const QString &path)
{
    QString output;
    // Each output line reads "stream_index,pts_time,duration_time" for one audio packet.
    TestSupport::runProgram("ffprobe",
                            {"-v", "error", "-select_streams", "a", "-show_entries",
                             "packet=stream_index,pts_time,duration_time", "-of", "csv=p=0", path},
                            &output);
    QMap<int, QPair<double, double>> spans;
    for (const QString &line : output.split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(',');
        bool indexOk = false;
        bool timeOk = false;
        // Lines whose index or time is not a number are skipped; a duration that does not parse
        // counts as 0.
        const int index = fields.value(0).toInt(&indexOk);
        const double start = fields.value(1).toDouble(&timeOk);
        if (!indexOk || !timeOk)
            continue;
        const double end = start + fields.value(2).toDouble();
        // Each stream keeps its earliest start and latest end, so packets may arrive in any order.
        const auto span = spans.find(index);
        if (span == spans.end())
            spans.insert(index, {start, end});
        else
            *span = {std::min(span->first, start), std::max(span->second, end)};
    }
    QList<double> lengths;
    // QMap iterates by stream index, so lengths follow the streams' order; a track with no packets
    // gives no entry, e.g. packets from 0.000 up to 4.000 lasting 0.021 s give 4.021.
    for (const auto &span : qAsConst(spans))
        lengths << span.second - span.first;
    return lengths;
}

QString streams(const QString &path)
{
    QStringList described;
    for (const QJsonValue &value : probedStreams(path)) {
        const QJsonObject stream = value.toObject();
        // Each stream becomes "kind:codec", with ":WxH" added for streams that report a width,
        // e.g. "video:h264:160x120,audio:aac".
        QString text =
            stream.value("codec_type").toString() + ':' + stream.value("codec_name").toString();
        if (stream.contains("width"))
            text += QStringLiteral(":%1x%2")
                        .arg(stream.value("width").toInt())
                        .arg(stream.value("height").toInt());
        described << text;
    }
    return described.join(',');
}

} // namespace MediaShapes
