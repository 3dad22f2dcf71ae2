#include "tools/MediaInfoReport.h"

#include "common/QCommonUtils.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Collects the values that do not fit their fields; the first one is told.
struct Problems
{
    QString first;

    void add(const QString &what, const QString &text)
    {
        if (first.isEmpty())
            first = QStringLiteral("the %1 \"%2\" is beyond what can be held").arg(what, text);
    }
};

// A whole number that fits an int, or nothing.
std::optional<int> checkedInt(double value, const QString &what, const QString &text,
                              Problems *problems)
{
    const double rounded = std::round(value);
    if (!std::isfinite(rounded) || rounded > std::numeric_limits<int>::max() ||
        rounded < std::numeric_limits<int>::min()) {
        problems->add(what, text);
        return std::nullopt;
    }
    return static_cast<int>(rounded);
}

// "47 kb/s" -> 47; a "k" after the number counts a thousand ("90k tbr").
bool numberBefore(const QString &field, const QString &unit, double *value)
{
    if (!field.endsWith(unit, Qt::CaseInsensitive))
        return false;
    QString number = field.left(field.size() - unit.size()).trimmed();
    double scale = 1.0;
    if (number.endsWith(QLatin1Char('k'), Qt::CaseInsensitive)) {
        scale = 1000.0;
        number.chop(1);
    }
    bool ok = false;
    *value = number.toDouble(&ok) * scale;
    return ok;
}

QStringList streamFields(const QString &line, int kindAt, int kindLength)
{
    QStringList fields = line.mid(kindAt + kindLength).split(QLatin1Char(','));
    for (QString &field : fields)
        field = field.trimmed();
    return fields;
}

// "01:02:03" -> 3723 s in microseconds, when the hours leave room for it.
std::optional<qint64> readDuration(const QString &value, Problems *problems)
{
    static const QRegularExpression clock(QStringLiteral("^(\\d+):(\\d{2}):(\\d{2})"));
    const QRegularExpressionMatch match = clock.match(value);
    if (!match.hasMatch())
        return std::nullopt; // "N/A" and the like
    constexpr qint64 maxSeconds = std::numeric_limits<qint64>::max() / 1000000;
    bool ok = false;
    const qint64 hours = match.captured(1).toLongLong(&ok);
    const qint64 rest = match.captured(2).toLongLong() * 60 + match.captured(3).toLongLong();
    if (!ok || hours > (maxSeconds - rest) / 3600) {
        problems->add(QStringLiteral("duration"), value);
        return std::nullopt;
    }
    return (hours * 3600 + rest) * 1000000;
}

// Reads the line of the picture that is drawn: every value of the video
// comes from it, none from another video the file holds.
void readVideoLine(MediaInfoReport *report, const QString &line, int kindAt, Problems *problems)
{
    report->width.reset();
    report->height.reset();
    report->frameRate.reset();
    report->videoStreamInfo = line;
    const QStringList fields = streamFields(line, kindAt, 6);
    report->videoCodec = fields.value(0);
    static const QRegularExpression sizePattern(QStringLiteral("^(\\d+)x(\\d+)\\b"));
    bool sizeRead = false;
    double bitrate = 0.0;
    QString bitrateText;
    double fps = 0.0;
    QString fpsText;
    double tbr = 0.0;
    QString tbrText;
    for (int i = 1; i < fields.size(); ++i) {
        const QString &field = fields.at(i);
        const QRegularExpressionMatch size = sizePattern.match(field.toLower());
        if (!sizeRead && size.hasMatch()) {
            sizeRead = true;
            bool widthOk = false;
            bool heightOk = false;
            const int width = size.captured(1).toInt(&widthOk);
            const int height = size.captured(2).toInt(&heightOk);
            if (widthOk && heightOk) {
                report->width = width;
                report->height = height;
            } else {
                problems->add(QStringLiteral("picture size"), size.captured(0));
            }
            continue;
        }
        double value = 0.0;
        if (numberBefore(field, QStringLiteral("kb/s"), &value)) {
            bitrate = value;
            bitrateText = field;
        } else if (numberBefore(field, QStringLiteral("fps"), &value)) {
            fps = value;
            fpsText = field;
        } else if (numberBefore(field, QStringLiteral("tbr"), &value)) {
            tbr = value;
            tbrText = field;
        }
    }
    // The bit rate is set, 0 when the line names none.
    report->videoBitrate =
        checkedInt(bitrate * 1000.0, QStringLiteral("bit rate"), bitrateText, problems);
    const bool byFps = fps > 0.0;
    if (byFps || tbr > 0.0) {
        if (const std::optional<int> frames =
                checkedInt(byFps ? fps : tbr, QStringLiteral("frame rate"),
                           byFps ? fpsText : tbrText, problems))
            report->frameRate = frames;
    }
}

void readAudioLine(MediaInfoReport *report, const QString &line, int kindAt, Problems *problems)
{
    report->audioStreamCount += 1;
    report->audioStreamInfo = line;
    const QStringList fields = streamFields(line, kindAt, 6);
    report->audioCodec = fields.value(0);
    bool stereo = false;
    for (int i = 1; i < fields.size(); ++i) {
        const QString &field = fields.at(i);
        if (field.compare(QLatin1String("stereo"), Qt::CaseInsensitive) == 0) {
            stereo = true;
            continue;
        }
        double value = 0.0;
        if (numberBefore(field, QStringLiteral("hz"), &value)) {
            if (const std::optional<int> rate =
                    checkedInt(value, QStringLiteral("sample rate"), field, problems))
                report->sampleRate = rate;
        } else if (numberBefore(field, QStringLiteral("kb/s"), &value)) {
            if (const std::optional<int> rate =
                    checkedInt(value * 1000.0, QStringLiteral("bit rate"), field, problems))
                report->audioBitrate = rate;
        }
    }
    report->channels = stereo ? 2 : 1;
}

// The stream's number in "Stream #0:2: ..."; -1 when the line names none.
int streamIndex(const QString &line)
{
    static const QRegularExpression number(QStringLiteral("^Stream\\s*#\\d+:(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = number.match(line);
    bool ok = false;
    const int index = match.hasMatch() ? match.captured(1).toInt(&ok) : -1;
    return ok ? index : -1;
}

// Adds the stream of `line` to `streams` unless it is there: a transport
// stream lists a stream once for every program that holds it.
void addStream(QVector<MediaStream> *streams, const QString &line, int kindAt, int kindLength)
{
    const int index = streamIndex(line);
    const auto listed = [index](const MediaStream &stream) { return stream.index == index; };
    if (index >= 0 && std::any_of(streams->cbegin(), streams->cend(), listed))
        return;
    MediaStream stream;
    stream.index = index;
    stream.codec = streamFields(line, kindAt, kindLength).value(0);
    streams->append(stream);
}

// The quarter turn the media tool applies to a picture whose display matrix
// turns it by `degrees` (counter-clockwise, as the tool prints it): 0, 90,
// 180 or 270. The tool takes the angle to whole degrees and turns the picture
// by a quarter only within one degree of one; any other angle it draws at the
// stored size, so that counts as no turn.
int appliedTurn(double degrees)
{
    if (!std::isfinite(degrees) || std::abs(degrees) > 1e6)
        return 0;
    double turn = std::round(degrees);
    turn -= 360.0 * std::floor(turn / 360.0);
    for (const int quarter : {90, 180, 270}) {
        if (std::abs(turn - quarter) < 1.0)
            return quarter;
    }
    return 0;
}

// The turn a line under a video stream gives its picture: its display matrix
// ("displaymatrix: rotation of -90.00 degrees"). A bare "rotate" tag is not
// read: the tool does not turn the picture for it.
std::optional<int> readRotation(const QString &line)
{
    static const QRegularExpression matrix(
        QStringLiteral("^displaymatrix:\\s*rotation of\\s*(-?[0-9.]+)\\s*degrees"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch byMatrix = matrix.match(line);
    if (!byMatrix.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double degrees = byMatrix.captured(1).toDouble(&ok);
    return ok ? std::optional<int>(appliedTurn(degrees)) : std::nullopt;
}

} // namespace

bool MediaInfoReport::parse(const QString &text, MediaInfoReport *report, QString *problem)
{
    Problems problems;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Said before the description, of the streams the tool looked at in vain.
    static const QRegularExpression unresolved(
        QStringLiteral("Could not find codec parameters for stream (\\d+)"));
    QVector<int> unresolvedIndexes;
    // The picture that is drawn on: the video that is no cover with the
    // lowest stream number ("0:V:0"), whatever order programs list it in.
    int pictureIndex = -1;
    bool pictureFound = false;
    bool underPicture = false;
    for (const QString &rawLine : lines) {
        const QRegularExpressionMatch match = unresolved.match(rawLine);
        if (match.hasMatch())
            unresolvedIndexes << match.captured(1).toInt();
    }
    for (const QString &rawLine : lines) {
        QString line = rawLine.trimmed();
        // The description of the input ends where the tool turns to outputs.
        if (line.startsWith(QLatin1String("Output #"), Qt::CaseInsensitive) ||
            line.startsWith(QLatin1String("At least one output file"), Qt::CaseInsensitive))
            break;
        // A cover picture is stored as a video stream but is no video.
        const bool attachedPicture = line.contains(QLatin1String("(attached pic)"));
        MyQtCustom::QCommonUtils::RemoveSubStr(line, QStringLiteral("("), QStringLiteral(")"), 0);
        MyQtCustom::QCommonUtils::RemoveSubStr(line, QStringLiteral("["), QStringLiteral("]"), 0);
        line = line.trimmed();

        // What is told under the picture's stream line belongs to it.
        if (underPicture) {
            if (const std::optional<int> turn = readRotation(line)) {
                report->rotation = *turn;
                continue;
            }
        }
        if (line.startsWith(QLatin1String("Stream"), Qt::CaseInsensitive) ||
            line.startsWith(QLatin1String("Program"), Qt::CaseInsensitive) ||
            line.startsWith(QLatin1String("Duration:"), Qt::CaseInsensitive))
            underPicture = false;

        if (line.startsWith(QLatin1String("Duration:"), Qt::CaseInsensitive)) {
            const int comma = line.indexOf(QLatin1Char(','));
            const QString value = line.mid(9, comma < 0 ? -1 : comma - 9).trimmed();
            if (const std::optional<qint64> duration = readDuration(value, &problems))
                report->duration = duration;
            continue;
        }
        if (!line.startsWith(QLatin1String("Stream"), Qt::CaseInsensitive))
            continue;
        const int videoAt = line.indexOf(QLatin1String("Video:"), 0, Qt::CaseInsensitive);
        const int audioAt = line.indexOf(QLatin1String("Audio:"), 0, Qt::CaseInsensitive);
        const int subtitleAt = line.indexOf(QLatin1String("Subtitle:"), 0, Qt::CaseInsensitive);
        const int attachmentAt = line.indexOf(QLatin1String("Attachment:"), 0, Qt::CaseInsensitive);
        if (videoAt > 0) {
            if (!attachedPicture) {
                report->hasVideo = true;
                const int index = streamIndex(line);
                underPicture = !pictureFound || (index >= 0 && index <= pictureIndex);
                if (underPicture) {
                    pictureFound = true;
                    pictureIndex = index;
                    report->rotation = 0;
                    readVideoLine(report, line, videoAt, &problems);
                }
            }
        } else if (audioAt > 0) {
            readAudioLine(report, line, audioAt, &problems);
            addStream(&report->audioStreams, line, audioAt, 6);
        } else if (subtitleAt > 0) {
            addStream(&report->subtitleStreams, line, subtitleAt, 9);
        } else if (attachmentAt > 0 && streamIndex(line) >= 0) {
            report->attachmentCount += 1;
        }
    }
    for (MediaStream &stream : report->audioStreams) {
        if (unresolvedIndexes.contains(stream.index))
            stream.data = MediaStream::Data::None;
    }
    // The tool counts "a:N" and "s:N" by stream number, whatever order the
    // programs list them in.
    const auto byNumber = [](const MediaStream &a, const MediaStream &b) {
        return a.index < b.index;
    };
    std::stable_sort(report->audioStreams.begin(), report->audioStreams.end(), byNumber);
    std::stable_sort(report->subtitleStreams.begin(), report->subtitleStreams.end(), byNumber);
    if (problem)
        *problem = problems.first;
    return problems.first.isEmpty();
}
