#include "tools/MergeVideoSubtitleData.h"

#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "common/SrtFormat.h"
#include "common/SrtMarkup.h"
#include "common/StepFailure.h"
#include "common/WholeFile.h"
#include "tools/ToolsBaseWidget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QRegularExpression>

#include <algorithm>

bool g_MergeSoftcodeMode = false;
int g_CaptionEffectIndex = 0;
QString g_CaptionFontFamily;

namespace {

struct CaptionPreset
{
    const char *primary;
    const char *secondary;
    const char *outline;
    const char *back;
    int spacing;
    int borderStyle;
    int outlineWidth;
};

// In the order of the effect tiles.
constexpr CaptionPreset kCaptionPresets[MergeVideoSubtitleData::kCaptionPresetCount] = {
    {"&H00FFFFFF", "&H00000000", "&H40000000", "&H40000000", 1, 1, 5},
    {"&H00000000", "&H00000000", "&H00000000", "&H00000000", 2, 1, 0},
    {"&H00FFFFFF", "&H00000000", "&H00000000", "&H00000000", 2, 1, 3},
    {"&H00FFFFFF", "&H00000000", "&H00350DFF", "&H00000000", 2, 1, 2},
    {"&H00F2F2C2", "&H00000000", "&H00F27900", "&H00000000", 2, 1, 2},
    {"&H000000FF", "&H00000000", "&H00FFFFFF", "&H00000000", 2, 1, 2},
    {"&H001AD9FF", "&H00000000", "&H00000000", "&H00000000", 2, 1, 2},
    {"&H00FFFFFF", "&H00000000", "&H00000000", "&H00000000", 2, 1, 2},
    {"&H00FFFFFF", "&H00000000", "&HB2000000", "&H00000000", 2, 3, 2},
};

// The preferred caption families under the names this system's fonts carry.
const char *const kCaptionFamilies[] = {"Noto Sans CJK SC", "Noto Sans CJK SC Light", "Noto Sans",
                                        "sans-serif", "Microsoft YaHei UI"};

// The size the engine gives its output when the video's is not known.
constexpr int kDefaultWidth = 1920;
constexpr int kDefaultHeight = 1080;

// H:MM:SS.cc, the hundredths truncated, as many hour digits as needed.
QString shownName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// The kinds of file a merged copy can be, by what they hold besides the
// picture and the sound.
enum class Container { Matroska, Mp4, WebM, TransportStream, Other };

Container containerOf(const QString &outputPath)
{
    const QString suffix = QFileInfo(outputPath).suffix().toLower();
    static const QStringList mp4{QStringLiteral("mp4"), QStringLiteral("m4v"),
                                 QStringLiteral("mov"), QStringLiteral("3gp"),
                                 QStringLiteral("3g2")};
    static const QStringList transport{QStringLiteral("ts"), QStringLiteral("mts"),
                                       QStringLiteral("m2ts")};
    if (suffix == QLatin1String("mkv"))
        return Container::Matroska;
    if (suffix == QLatin1String("webm"))
        return Container::WebM;
    if (mp4.contains(suffix))
        return Container::Mp4;
    if (transport.contains(suffix))
        return Container::TransportStream;
    return Container::Other;
}

// Subtitles made of text that the media tool reads, and so converts into
// one another.
bool isTextSubtitle(const QString &codec)
{
    static const QStringList text{
        QStringLiteral("subrip"),    QStringLiteral("ass"),        QStringLiteral("webvtt"),
        QStringLiteral("mov_text"),  QStringLiteral("text"),       QStringLiteral("microdvd"),
        QStringLiteral("subviewer"), QStringLiteral("subviewer1"), QStringLiteral("sami"),
        QStringLiteral("realtext"),  QStringLiteral("jacosub"),    QStringLiteral("mpl2"),
        QStringLiteral("pjs"),       QStringLiteral("vplayer"),    QStringLiteral("stl")};
    return text.contains(codec);
}

// The subtitle codecs Matroska has an identifier for; any other stops the
// media tool before it writes a byte.
bool matroskaHolds(const QString &codec)
{
    static const QStringList held{QStringLiteral("subrip"),
                                  QStringLiteral("text"),
                                  QStringLiteral("ass"),
                                  QStringLiteral("webvtt"),
                                  QStringLiteral("dvd_subtitle"),
                                  QStringLiteral("dvb_subtitle"),
                                  QStringLiteral("hdmv_pgs_subtitle"),
                                  QStringLiteral("hdmv_text_subtitle")};
    return held.contains(codec);
}

// How the merge names a stream of its source: by the number the media tool
// gives it ("0:3"), which is not its place among streams of its kind where a
// transport stream lists its programs apart; by that place only when the
// description gave no number.
QString sourceStream(const MediaStream &stream, char kind, int place)
{
    return stream.index >= 0 ? QStringLiteral("0:%1").arg(stream.index)
                             : QStringLiteral("0:%1:%2").arg(QLatin1Char(kind)).arg(place);
}

// The media tool's default look at an input's start.
constexpr qint64 kDefaultLookBytes = 5000000;
constexpr qint64 kDefaultLookSpan = 5000000;

} // namespace

MergeVideoSubtitleData::MergeVideoSubtitleData(QObject *parent) : VoiceData(parent) {}

MergeVideoSubtitleData::~MergeVideoSubtitleData() = default;

// ---- The job -------------------------------------------------------------------

QString MergeVideoSubtitleData::mergeOutputPath(const QString &videoPath, const QString &folder)
{
    const QFileInfo video(videoPath);
    const QString suffix = video.suffix();
    QString base = video.fileName();
    if (!suffix.isEmpty())
        base.remove(QLatin1Char('.') + suffix, Qt::CaseSensitive);
    const QString tail = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    const auto taken = [](const QString &path) {
        return QFileInfo::exists(path) || QFileInfo::exists(partialPathFor(path));
    };
    QString path = folder + QLatin1Char('/') + base + tail;
    for (int n = 1; taken(path); ++n)
        path = folder + QLatin1Char('/') + base + QLatin1Char('-') + QString::number(n) + tail;
    return path;
}

QString MergeVideoSubtitleData::softSubtitleCodec(const QString &outputPath)
{
    // MPEG transport and program streams, AVI, FLV, ASF and the rest either
    // refuse a text track or keep one that players do not show.
    switch (containerOf(outputPath)) {
    case Container::Mp4:
        return QStringLiteral("mov_text");
    case Container::Matroska:
        return QStringLiteral("srt");
    case Container::WebM:
        return QStringLiteral("webvtt");
    default:
        return QString();
    }
}

QString MergeVideoSubtitleData::keptSubtitleCodec(const QString &codec, const QString &outputPath)
{
    const QString name = codec.toLower();
    const auto convertedTo = [&name](const QString &target) {
        if (name == target)
            return QStringLiteral("copy");
        return isTextSubtitle(name) ? target : QString();
    };
    switch (containerOf(outputPath)) {
    case Container::Matroska:
        if (matroskaHolds(name))
            return QStringLiteral("copy");
        return isTextSubtitle(name) ? QStringLiteral("srt") : QString();
    case Container::Mp4:
        return convertedTo(QStringLiteral("mov_text"));
    case Container::WebM:
        return convertedTo(QStringLiteral("webvtt"));
    case Container::TransportStream:
        return name == QLatin1String("dvb_subtitle") || name == QLatin1String("dvb_teletext")
                   ? QStringLiteral("copy")
                   : QString();
    default:
        return QString();
    }
}

QVector<int> MergeVideoSubtitleData::keptSoundTracks() const
{
    QVector<int> kept;
    for (int i = 0; i < audioStreams.size(); ++i) {
        if (audioStreams.at(i).data != MediaStream::Data::None)
            kept << i;
    }
    return kept;
}

bool MergeVideoSubtitleData::describesSound() const
{
    return probed || !audioStreams.isEmpty();
}

MediaStream MergeVideoSubtitleData::lateSoundReach() const
{
    MediaStream reach;
    for (const MediaStream &stream : audioStreams) {
        if (stream.data != MediaStream::Data::Late)
            continue;
        reach.data = MediaStream::Data::Late;
        reach.dataBytes = std::max(reach.dataBytes, stream.dataBytes);
        reach.dataTime = std::max(reach.dataTime, stream.dataTime);
    }
    return reach;
}

qint64 MergeVideoSubtitleData::latestSoundStart() const
{
    const MediaStream reach = lateSoundReach();
    return reach.data == MediaStream::Data::Late ? reach.dataTime : -1;
}

QStringList MergeVideoSubtitleData::lookArguments(qint64 bytes, qint64 time)
{
    return {QStringLiteral("-probesize"), QString::number(bytes + kDefaultLookBytes),
            QStringLiteral("-analyzeduration"), QString::number(time + kDefaultLookSpan)};
}

bool MergeVideoSubtitleData::isWebm(const QString &outputPath)
{
    return containerOf(outputPath) == Container::WebM;
}

QStringList MergeVideoSubtitleData::mergeArguments(bool softcode, const QString &subtitleInput,
                                                   const QString &assName,
                                                   const QString &outputFile)
{
    QStringList arguments;
    // A sound track that starts late is found only by looking as far as it
    // lies; the media tool keeps in memory all it reads, so no further.
    const MediaStream reach = lateSoundReach();
    if (reach.data == MediaStream::Data::Late)
        arguments << lookArguments(reach.dataBytes, reach.dataTime);
    arguments << QStringLiteral("-i") << QFileInfo(filePath).absoluteFilePath();
    if (softcode)
        arguments << QStringLiteral("-i") << subtitleInput;

    // The picture (for Burn-In the first that is no cover), then every sound
    // track that carries sound: a listed track without any cannot be copied.
    arguments << QStringLiteral("-map")
              << (softcode ? QStringLiteral("0:v") : QStringLiteral("0:V:0"));
    const QVector<int> sound = keptSoundTracks();
    // A file not described takes whatever sound it has.
    const bool soundKnown = describesSound();
    if (!soundKnown)
        arguments << QStringLiteral("-map") << QStringLiteral("0:a?");
    for (const int track : sound)
        arguments << QStringLiteral("-map") << sourceStream(audioStreams.at(track), 'a', track);
    // The user's subtitles come first, then the source's own that the
    // container holds, and the fonts they use where it holds those.
    if (softcode)
        arguments << QStringLiteral("-map") << QStringLiteral("1:0");
    QStringList keptSubtitleCodecs;
    for (int i = 0; i < subtitleStreams.size(); ++i) {
        const MediaStream &stream = subtitleStreams.at(i);
        const QString codec = keptSubtitleCodec(stream.codec, outputFile);
        if (codec.isEmpty()) {
            qInfo("The merge of %s leaves out its subtitle stream %d (%s): %s cannot hold it",
                  qUtf8Printable(filePath), stream.index, qUtf8Printable(stream.codec),
                  qUtf8Printable(QFileInfo(outputFile).fileName()));
            continue;
        }
        arguments << QStringLiteral("-map") << sourceStream(stream, 's', i);
        keptSubtitleCodecs << codec;
    }
    const bool keepsAttachments =
        attachmentCount > 0 && containerOf(outputFile) == Container::Matroska;
    if (keepsAttachments)
        arguments << QStringLiteral("-map") << QStringLiteral("0:t");

    const bool webm = isWebm(outputFile);
    if (softcode) {
        arguments << QStringLiteral("-c:v") << QStringLiteral("copy");
    } else {
        if (webm)
            webmVideoEncodeArgs(arguments);
        else
            videoEncodeArgs(arguments);
        // x264 refuses a 4:2:0 picture of odd size: an odd side gets one
        // black line more, after the captions are drawn where they belong.
        QString filters =
            QStringLiteral("subtitles='%1',pad=ceil(iw/2)*2:ceil(ih/2)*2").arg(assName);
        // A deeper or fuller source (10-bit, 4:2:2) would make an H.264 that
        // most phones, browsers and players cannot play.
        if (!webm)
            filters += QStringLiteral(",format=yuv420p");
        arguments << QStringLiteral("-vf") << filters;
    }
    if (!sound.isEmpty() || (!soundKnown && hasAudio == 1)) {
        if (!softcode && webm) {
            // WebM holds Opus and Vorbis sound only; the others become Opus.
            arguments << QStringLiteral("-c:a") << QStringLiteral("libopus");
            for (int i = 0; i < sound.size(); ++i) {
                const QString codec = audioStreams.at(sound.at(i)).codec.toLower();
                if (codec == QLatin1String("opus") || codec == QLatin1String("vorbis"))
                    arguments << QStringLiteral("-c:a:%1").arg(i) << QStringLiteral("copy");
            }
        } else {
            arguments << QStringLiteral("-c:a") << QStringLiteral("copy");
        }
    }

    int subtitle = 0;
    if (softcode) {
        // In milliseconds: the media tool's default for MP4 text tracks cannot
        // hold a gap of more than about 35 minutes between two cues.
        arguments << QStringLiteral("-c:s:0") << softSubtitleCodec(outputFile)
                  << QStringLiteral("-time_base:s:0") << QStringLiteral("1:1000")
                  << QStringLiteral("-disposition:s:0") << QStringLiteral("default");
        ++subtitle;
    }
    for (const QString &codec : qAsConst(keptSubtitleCodecs)) {
        const QString stream = QString::number(subtitle++);
        arguments << QStringLiteral("-c:s:") + stream << codec;
        if (codec != QLatin1String("copy"))
            arguments << QStringLiteral("-time_base:s:") + stream << QStringLiteral("1:1000");
        // The user's new track is the one shown.
        if (softcode)
            arguments << QStringLiteral("-disposition:s:") + stream << QStringLiteral("-default");
    }
    if (keepsAttachments)
        arguments << QStringLiteral("-c:t") << QStringLiteral("copy");

    arguments << QStringLiteral("-threads") << QStringLiteral("1") << QStringLiteral("-y")
              << outputFile;
    return arguments;
}

void MergeVideoSubtitleData::startConvert()
{
    VoiceData::startConvert();
    m_checkingResult = false;

    const QString folder = ToolsBaseWidget::s_outputType == 1 ? ToolsBaseWidget::s_outFolder
                                                              : QFileInfo(filePath).absolutePath();
    const QString output = mergeOutputPath(filePath, folder);

    const bool softcode = g_MergeSoftcodeMode;
    m_softcodeJob = softcode;
    if (softcode && g_CaptionEffectIndex != 0)
        g_CaptionEffectIndex = 0;

    stage = StageVideoEncoding;
    progress = 0;
    outputPath = output;
    aborted = false;

    const QString problem = inputProblem(false);
    if (!problem.isEmpty()) {
        failWithoutStart(QStringLiteral("%1: %2").arg(filePath, problem), problem);
        return;
    }
    if (probed && hasVideo == 0) {
        failWithoutStart(QStringLiteral("%1 has no picture").arg(filePath),
                         tr("The file has no picture"));
        return;
    }
    if (softcode && softSubtitleCodec(output).isEmpty()) {
        failWithoutStart(QStringLiteral("%1 cannot hold a subtitle track").arg(output),
                         tr("This format cannot hold a subtitle track; use Burn-In or an "
                            "MP4/MKV file"));
        return;
    }
    // Without a readable subtitle file the media tool could only fail, so
    // the item fails at once with the reason in the log.
    if (subtitlePath.isEmpty()) {
        failWithoutStart(QStringLiteral("no subtitle file was chosen for %1").arg(filePath),
                         tr("No subtitle file chosen"));
        return;
    }
    if (!QFileInfo(subtitlePath).isFile()) {
        failWithoutStart(QStringLiteral("the subtitle file %1 does not exist").arg(subtitlePath),
                         tr("The subtitle file does not exist"));
        return;
    }
    if (holdsNoCues(subtitlePath)) {
        failWithoutStart(QStringLiteral("the subtitle file %1 holds no cues").arg(subtitlePath),
                         tr("The subtitle file holds no cues"));
        return;
    }

    const QString cacheFolder =
        MyQtCustom::QCommonUtils::GetMainTempFolder(QStringLiteral("cache"));
    if (cacheFolder.isEmpty()) {
        failWithoutStart(QStringLiteral("there is no private work folder for the caption script"),
                         noWorkFolderText());
        return;
    }
    // The row's own names: another row may burn in the same subtitle file.
    const QString nameStem = workFileStem();
    const QString assName = nameStem + QStringLiteral(".ass");
    const QString assPath = cacheFolder + QLatin1Char('/') + assName;
    addWorkFile(assPath);
    // The merge and its check run in the work folder, where the media tool
    // writes its report of each run.
    m_workFolder = cacheFolder;
    m_reportName = nameStem + QStringLiteral(".log");
    addWorkFile(reportPath());
    QString scriptError;
    const bool scriptWritten =
        convertSrtToAss(subtitlePath, assPath, g_CaptionEffectIndex, &scriptError);

    const QString copyPath = cacheFolder + QLatin1Char('/') + nameStem + QLatin1Char('.') +
                             QFileInfo(subtitlePath).suffix();
    addWorkFile(copyPath);
    QString copyError;
    const bool copied = writeSubtitleInput(copyPath, &copyError);

    if (softcode ? !copied : !scriptWritten) {
        const QString reason = softcode ? copyError : scriptError;
        failWithoutStart(QStringLiteral("the subtitles of %1 cannot be prepared in %2: %3")
                             .arg(subtitlePath, cacheFolder, reason),
                         reason);
        return;
    }

    const QStringList arguments =
        mergeArguments(softcode, copyPath, assName, partialPathFor(output));
    // The merged file keeps its partial name until it has been read through.
    // The report counts the packets of each track the merge wrote: a listed
    // sound track without any is told apart there.
    startStep(GetFFmpegExePath(), arguments, cacheFolder, output, StepResult::HeldFile,
              m_reportName);
}

bool MergeVideoSubtitleData::writeSubtitleInput(const QString &copyPath, QString *error)
{
    if (QFileInfo::exists(copyPath))
        QFile::remove(copyPath);
    QList<SrtEntry *> entries;
    const bool read = readSrtFile(entries, subtitlePath, error);
    QVector<SrtCue> cues;
    for (const SrtEntry *entry : qAsConst(entries)) {
        if (!entry->text.isEmpty())
            cues.append(SrtCue{entry->start, entry->end, entry->text, 0});
    }
    qDeleteAll(entries);
    if (!read)
        return false;
    // Other formats (WebVTT) go to the media tool as they are, with their own markup.
    if (QFileInfo(subtitlePath).suffix().compare(QLatin1String("srt"), Qt::CaseInsensitive)) {
        QString reason;
        if (copyToWorkFile(subtitlePath, copyPath, &reason))
            return true;
        *error = tr("%1 cannot be copied: %2").arg(shownName(subtitlePath), reason);
        return false;
    }
    QString reason;
    if (writeWorkFile(copyPath, SrtFormat::toSrt(cues), &reason))
        return true;
    *error = WholeFile::failureText(copyPath, reason);
    return false;
}

QStringList MergeVideoSubtitleData::checkArguments(const QString &mergedFile, qint64 fileSize,
                                                   qint64 lateSound, int soundTracks,
                                                   int subtitleTracks)
{
    // The description of the file says where its time stamps begin; the
    // progress report comes whatever else the log holds: the description of
    // a file with many chapters or tags cannot crowd it out of the output kept.
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-v"),
                          QStringLiteral("info"), QStringLiteral("-nostdin")};
    // A late sound track starts as late in the merged file, at a place of its
    // own there: it is looked for by its time, within the whole file.
    if (lateSound >= 0)
        arguments << lookArguments(fileSize, lateSound);
    arguments << QStringLiteral("-i") << mergedFile;
    // Every track the merge wrote, so that the file lasts as long as its
    // longest one. Each subtitle track is asked for by its place, so that a
    // missing one fails the run; the sound tracks are counted in the report,
    // since a container may keep a track without samples listed among them.
    arguments << QStringLiteral("-map") << QStringLiteral("0:v");
    arguments << QStringLiteral("-map")
              << (soundTracks < 0 ? QStringLiteral("0:a") : QStringLiteral("0:a?"));
    if (subtitleTracks == 0)
        arguments << QStringLiteral("-map") << QStringLiteral("0:s?");
    for (int i = 0; i < subtitleTracks; ++i)
        arguments << QStringLiteral("-map") << QStringLiteral("0:s:%1").arg(i);
    arguments << QStringLiteral("-c") << QStringLiteral("copy") << QStringLiteral("-f")
              << QStringLiteral("null") << QStringLiteral("-progress") << QStringLiteral("pipe:1")
              << QStringLiteral("-nostats") << QStringLiteral("-");
    return arguments;
}

MergeVideoSubtitleData::WrittenStreams MergeVideoSubtitleData::writtenStreams(const QString &report)
{
    // "  Stream #0:2 -> #0:1 (copy)" under "Stream mapping:", then at the end
    // "  Output stream #0:1 (audio): 0 packets muxed (0 bytes);".
    static const QRegularExpression mapped(
        QStringLiteral("^\\s*Stream #0:(\\d+)\\S* -> #0:(\\d+)"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression counted(
        QStringLiteral("^\\s*Output stream #0:(\\d+) \\((\\w+)\\):[^\\n]*?(\\d+) packets muxed"),
        QRegularExpression::MultilineOption);
    QHash<int, WrittenStream> outputs;
    for (auto match = counted.globalMatch(report); match.hasNext();) {
        const QRegularExpressionMatch count = match.next();
        const int output = count.captured(1).toInt();
        outputs.insert(output, {output, count.captured(2), count.captured(3).toLongLong()});
    }
    WrittenStreams written;
    for (auto match = mapped.globalMatch(report); match.hasNext();) {
        const QRegularExpressionMatch stream = match.next();
        const auto output = outputs.constFind(stream.captured(2).toInt());
        if (output == outputs.cend())
            return {};
        written.insert(stream.captured(1).toInt(), output.value());
    }
    return written;
}

MergeVideoSubtitleData::WrittenStreams MergeVideoSubtitleData::readReport(const QString &path,
                                                                          QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    // The tool's lines about streams start with their indent; every other
    // line, the subtitle filter's cues among them, is passed over. A line
    // longer than one read is passed over whole.
    QString kept;
    bool atLineStart = true;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(4096);
        if (line.isEmpty())
            break;
        if (atLineStart &&
            (line.startsWith("  Stream #0:") || line.startsWith("  Output stream #0:")))
            kept += QString::fromUtf8(line);
        atLineStart = line.endsWith('\n');
    }
    const WrittenStreams read =
        file.error() == QFileDevice::NoError ? writtenStreams(kept) : WrittenStreams();
    if (read.isEmpty())
        *error = file.error() == QFileDevice::NoError ? QStringLiteral("it counts no stream")
                                                      : file.errorString();
    file.close();
    QFile::remove(path);
    return read;
}

QString MergeVideoSubtitleData::reportPath() const
{
    return MyQtCustom::QCommonUtils::PathInFolder(m_workFolder, m_reportName);
}

QVector<int> MergeVideoSubtitleData::soundTracksToFind(const WrittenStreams &written) const
{
    QVector<int> held;
    QVector<int> notWritten;
    for (const int track : keptSoundTracks()) {
        const int number = audioStreams.at(track).index;
        const auto found = written.constFind(number);
        if (written.isEmpty() || number < 0 || (found != written.cend() && found->packets > 0)) {
            held << track + 1;
        } else if (found == written.cend()) {
            notWritten << track + 1;
        } else {
            qInfo("The merge of %s wrote no sound of its audio track %d (stream %d): the "
                  "source holds none there, so the merged file need not hold the track",
                  qUtf8Printable(filePath), track + 1, number);
        }
    }
    return held + notWritten;
}

int MergeVideoSubtitleData::soundTracksHeld(const WrittenStreams &read, bool listed)
{
    if (read.isEmpty())
        return -1;
    return int(std::count_if(read.cbegin(), read.cend(), [listed](const WrittenStream &stream) {
        return stream.kind == QLatin1String("audio") && (listed || stream.packets > 0);
    }));
}

MergeVideoSubtitleData::MergedFile
MergeVideoSubtitleData::judgeMergedFile(const QString &checkOutput, const QString &readError,
                                        qint64 expectedLength, qint64 tolerance, QString *problem,
                                        const QVector<int> &soundTrackNames, int soundTracksHeld)
{
    static const QRegularExpression missingTrack(
        QStringLiteral("Stream map '0:([vas])(?::(\\d+))?[^']*' matches no streams"));
    const QRegularExpressionMatch missing = missingTrack.match(checkOutput);
    if (missing.hasMatch()) {
        const QString kind = missing.captured(1);
        // The subtitle tracks are asked for in turn: the first one missing
        // tells how many there are.
        const int place = missing.captured(2).toInt();
        if (kind == QLatin1String("v"))
            *problem = tr("The merged file holds no video track");
        else if (kind == QLatin1String("a"))
            *problem = tr("The merged file holds no audio track");
        else
            *problem = place > 0 ? tr("The merged file lacks subtitle track %1").arg(place + 1)
                                 : tr("The merged file holds no subtitle track");
        return MergedFile::TrackMissing;
    }
    if (!readError.isEmpty()) {
        *problem = tr("The merged file cannot be read: %1").arg(readError);
        return MergedFile::Unreadable;
    }
    if (!soundTrackNames.isEmpty()) {
        if (soundTracksHeld < 0) {
            *problem = tr("The sound tracks of the merged file cannot be counted");
            return MergedFile::Unreadable;
        }
        if (soundTracksHeld < soundTrackNames.size()) {
            *problem =
                tr("The merged file lacks audio track %1").arg(soundTrackNames.at(soundTracksHeld));
            return MergedFile::TrackMissing;
        }
    }
    // The merge's log counts from its source's start, the read-through from
    // where the merged file begins: a file whose first frame comes late (a
    // recording cut between two key frames) is measured from its own clock's
    // start, as the merge measured it.
    const qint64 reached = std::max<qint64>(0, StepFailure::mediaToolReachedTime(checkOutput)) +
                           std::max<qint64>(0, StepFailure::mediaToolInputStart(checkOutput));
    if (expectedLength > 0 && reached + tolerance < expectedLength) {
        *problem =
            tr("The merged file is cut short (%1 of %2)")
                .arg(StepFailure::secondsText(reached), StepFailure::secondsText(expectedLength));
        return MergedFile::CutShort;
    }
    return MergedFile::Whole;
}

void MergeVideoSubtitleData::ffmpegProcess_Finished(int exitCode)
{
    const bool checked = m_checkingResult;
    m_checkingResult = false;
    if (finishIgnored || aborted) {
        VoiceData::ffmpegProcess_Finished(exitCode);
        return;
    }
    if (checked) {
        checkEnded();
        return;
    }
    if (!lastStepClean() || heldResult().isEmpty()) {
        VoiceData::ffmpegProcess_Finished(exitCode);
        return;
    }
    checkMergedFile();
}

void MergeVideoSubtitleData::checkMergedFile()
{
    // The merge's own log knows the source's length to the hundredth; the
    // probe only to the second.
    m_expectedLength = StepFailure::mediaToolExpectedLength(lastStepOutput());
    if (m_expectedLength < 0)
        m_expectedLength = duration;
    const QFileInfo held(heldResult());
    m_checkingResult = true;
    QString reportError;
    const WrittenStreams written = readReport(reportPath(), &reportError);
    // A file not described took whatever sound it had.
    int soundTracks = hasAudio == 1 ? -1 : 0;
    m_soundTrackNames.clear();
    m_soundTracksHeard = !written.isEmpty();
    if (describesSound()) {
        if (written.isEmpty() && !keptSoundTracks().isEmpty())
            qInfo("The media tool's report of the merge of %s cannot be read (%s): the merged "
                  "file is asked to list every sound track kept, with sound or without",
                  qUtf8Printable(filePath), qUtf8Printable(reportError));
        m_soundTrackNames = soundTracksToFind(written);
        soundTracks = m_soundTrackNames.size();
    }
    const int subtitleTracks = (m_softcodeJob ? 1 : 0) + keptSubtitleCount(held.filePath());
    startStep(GetFFmpegExePath(),
              checkArguments(held.absoluteFilePath(), held.size(), latestSoundStart(), soundTracks,
                             subtitleTracks),
              m_workFolder, QString(), StepResult::File, m_reportName);
}

void MergeVideoSubtitleData::checkEnded()
{
    QString reportError;
    const WrittenStreams read = readReport(reportPath(), &reportError);
    const int soundHeld = soundTracksHeld(read, !m_soundTracksHeard);
    if (soundHeld < 0 && !m_soundTrackNames.isEmpty() && lastStepClean())
        qWarning("The media tool's report of the check of %s cannot be read: %s",
                 qUtf8Printable(heldResult()), qUtf8Printable(reportError));
    QString problem;
    const MergedFile judged =
        judgeMergedFile(lastStepOutput(), lastStepClean() ? QString() : lastStepError(),
                        m_expectedLength, StepFailure::lengthTolerance(frameRate), &problem,
                        m_soundTrackNames, soundHeld);
    if (judged != MergedFile::Whole) {
        qWarning("Cannot merge: the merged file %s is no whole result: %s",
                 qUtf8Printable(heldResult()), qUtf8Printable(problem));
        dropHeldResult();
        // A file cut short may come out whole on another try; a track that
        // the container dropped stays dropped.
        if (judged == MergedFile::TrackMissing)
            failRun(problem);
        else
            retryOrFail(problem);
        return;
    }
    QString error;
    if (!releaseHeldResult(&error)) {
        failRun(error);
        return;
    }
    VoiceData::ffmpegProcess_Finished(0);
}

int MergeVideoSubtitleData::keptSubtitleCount(const QString &outputFile) const
{
    return int(std::count_if(subtitleStreams.cbegin(), subtitleStreams.cend(),
                             [&outputFile](const MediaStream &stream) {
                                 return !keptSubtitleCodec(stream.codec, outputFile).isEmpty();
                             }));
}

bool MergeVideoSubtitleData::holdsNoCues(const QString &path)
{
    SrtDocument document;
    QString error;
    // A file that cannot be read, or whose blocks cannot be placed in time,
    // is reported by the caption writer in its own words.
    if (!SrtFormat::readFile(path, &document, &error) || !document.problems.isEmpty())
        return false;
    return std::none_of(document.cues.cbegin(), document.cues.cend(),
                        [](const SrtCue &cue) { return !cue.text.isEmpty(); });
}

void MergeVideoSubtitleData::failWithoutStart(const QString &logReason, const QString &shownReason)
{
    qWarning("Cannot merge: %s", qUtf8Printable(logReason));
    failReason = shownReason;
    reportEndLater([this] {
        if (finishIgnored)
            return;
        state = aborted ? StateStopped : StateFailed;
        retryCount = 0;
        emit convertfinished(this);
    });
}

// ---- Reading subtitle files ------------------------------------------------------

bool MergeVideoSubtitleData::parseSrtTime(QString &line, qint64 &start, qint64 &end)
{
    line = line.trimmed();
    return SrtFormat::parseTimeLine(line, &start, &end) == SrtFormat::TimeLine::Read;
}

bool MergeVideoSubtitleData::readSrtFile(QList<SrtEntry *> &entries, const QString &path,
                                         QString *error)
{
    SrtDocument document;
    QString readError;
    if (!SrtFormat::readFile(path, &document, &readError)) {
        if (error)
            *error = readError;
        return false;
    }
    for (const SrtCue &cue : qAsConst(document.cues))
        entries.append(new SrtEntry{cue.text, cue.startMs, cue.endMs});
    if (document.problems.isEmpty())
        return true;
    if (error)
        *error = shownName(path) + QStringLiteral(": ") + document.firstProblemText();
    return false;
}

// ---- Writing the caption script -------------------------------------------------

QString MergeVideoSubtitleData::hasFontFamily(const QString &family)
{
    const QStringList families = QFontDatabase().families();
    return families.contains(family, Qt::CaseSensitive) ? family : QString();
}

void MergeVideoSubtitleData::chooseFontFamily()
{
    if (g_CaptionFontFamily.isEmpty()) {
        for (const char *name : kCaptionFamilies) {
            const QString family = hasFontFamily(QString::fromLatin1(name));
            if (!family.isEmpty()) {
                g_CaptionFontFamily = family;
                break;
            }
        }
        if (g_CaptionFontFamily.isEmpty())
            g_CaptionFontFamily = QStringLiteral("Arial");
    }
    qDebug("current use font: %s", qUtf8Printable(g_CaptionFontFamily));
}

int MergeVideoSubtitleData::captionFontSize(int width, int height)
{
    int smaller = qMin(width, height);
    if (smaller <= 0)
        smaller = 1080;
    return static_cast<int>(static_cast<float>(smaller) * 0.0612f);
}

int MergeVideoSubtitleData::captionFontSize() const
{
    const QSize shown = shownSize();
    return captionFontSize(shown.width(), shown.height());
}

QSize MergeVideoSubtitleData::shownSize() const
{
    // The media tool turns the picture upright before the captions are drawn.
    return rotation % 180 == 90 ? QSize(height, width) : QSize(width, height);
}

QByteArray MergeVideoSubtitleData::captionScript(const QList<SrtEntry *> &entries, int width,
                                                 int height, int effectIndex,
                                                 const QString &fontFamily)
{
    // Without a known size libass would take 384 x 288 and draw the captions
    // far too large; the engine renders such videos at 1920 x 1080.
    if (width <= 0 || height <= 0) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    QString header;
    header += QStringLiteral("[Script Info]\n");
    header += QStringLiteral("; Script generated by velmorin subtitle effect 2.0.0 \n");
    header += QStringLiteral("; ") + MyQtCustom::QCommonUtils::GetWebServerBaseUrl() +
              QStringLiteral(" \n");
    header += QStringLiteral("ScriptType: v4.00+ \n");
    header += QStringLiteral("PlayResX: ") + QString::number(width) + QLatin1Char('\n');
    header += QStringLiteral("PlayResY: ") + QString::number(height) + QLatin1Char('\n');
    header += QStringLiteral("Timer: 100.0000 \n\n");

    const CaptionPreset &preset =
        kCaptionPresets[effectIndex >= 0 && effectIndex < kCaptionPresetCount ? effectIndex : 2];
    QString style = QStringLiteral("[V4+ Styles]\n");
    style += QStringLiteral(
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
        "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
        "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n");
    style += QStringLiteral("Style: DEDO,") + fontFamily + QLatin1Char(',') +
             QString::number(captionFontSize(width, height)) + QLatin1Char(',') +
             QLatin1String(preset.primary) + QLatin1Char(',') + QLatin1String(preset.secondary) +
             QLatin1Char(',') + QLatin1String(preset.outline) + QLatin1Char(',') +
             QLatin1String(preset.back) + QStringLiteral(",0,0,0,0,100,100,") +
             QString::number(preset.spacing) + QStringLiteral(",0,") +
             QString::number(preset.borderStyle) + QLatin1Char(',') +
             QString::number(preset.outlineWidth) + QStringLiteral(",0,2,20,20,20,1\n\n");

    const QString events = QStringLiteral(
        "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
        "Text\n");

    QByteArray script = header.toUtf8() + style.toUtf8() + events.toUtf8();
    for (const SrtEntry *entry : entries) {
        if (entry->text.isEmpty())
            continue;
        const QString text = QStringLiteral("\\h") +
                             SrtMarkup::toAss(entry->text, QStringLiteral("\\h\\N\\h")) +
                             QStringLiteral("\\h");
        const QString line =
            QStringLiteral("Dialogue: 1,%1,%2,DEDO,,0,0,0,,%3")
                .arg(SrtMarkup::assTime(entry->start), SrtMarkup::assTime(entry->end), text);
        script += line.toUtf8() + '\n';
    }
    return script;
}

bool MergeVideoSubtitleData::convertSrtToAss(const QString &srtPath, const QString &assPath,
                                             int effectIndex, QString *error)
{
    qDebug("convertsrt2ass: write ass file start.....");
    chooseFontFamily();
    QList<SrtEntry *> entries;
    QString readError;
    const bool read = readSrtFile(entries, srtPath, &readError);
    const QSize shown = shownSize();
    const QByteArray script =
        captionScript(entries, shown.width(), shown.height(), effectIndex, g_CaptionFontFamily);
    qDeleteAll(entries);

    // A script that cannot be written, or would miss captions, must not leave
    // an older one of the same name for the media tool to pick up.
    bool written = false;
    if (read) {
        QString reason;
        written = writeWorkFile(assPath, script, &reason);
        if (!written) {
            readError = tr("The caption script %1 cannot be written: %2").arg(assPath, reason);
            qWarning("Cannot write the caption script %s: %s", qUtf8Printable(assPath),
                     qUtf8Printable(reason));
        }
    } else {
        qWarning("Cannot read the subtitles for the caption script: %s", qUtf8Printable(readError));
    }
    if (!written)
        QFile::remove(assPath);
    if (error)
        *error = written ? QString() : readError;
    qDebug("convertsrt2ass: write ass file end.....");
    return written;
}
