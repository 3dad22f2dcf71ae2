#include "tools/MergeVideoSubtitleData.h"

#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "tools/ToolsBaseWidget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QSaveFile>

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

QString captionTime(const QTime &time)
{
    return time.toString(QStringLiteral("h:mm:ss.zzz")).left(10);
}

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
    const QString suffix = QFileInfo(outputPath).suffix().toLower();
    if (suffix == QLatin1String("mkv"))
        return QStringLiteral("srt");
    if (suffix == QLatin1String("webm"))
        return QStringLiteral("webvtt");
    return QStringLiteral("mov_text");
}

QStringList MergeVideoSubtitleData::mergeArguments(bool softcode, const QString &subtitleInput,
                                                   const QString &assName,
                                                   const QString &outputFile)
{
    QStringList arguments{QStringLiteral("-i"), QFileInfo(filePath).absoluteFilePath()};
    if (softcode) {
        // Only the user's subtitles go into the copy: the video's own subtitle
        // tracks are left out by mapping every stream by hand.
        arguments << QStringLiteral("-i") << subtitleInput;
        arguments << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-map")
                  << QStringLiteral("0:a?") << QStringLiteral("-map") << QStringLiteral("1:0");
        arguments << QStringLiteral("-c:s") << softSubtitleCodec(outputFile)
                  << QStringLiteral("-c:v") << QStringLiteral("copy");
    } else {
        videoEncodeArgs(arguments);
        arguments << QStringLiteral("-vf") << QStringLiteral("subtitles='%1'").arg(assName);
    }
    if (hasAudio == 1)
        arguments << QStringLiteral("-c:a") << QStringLiteral("copy");
    arguments << QStringLiteral("-threads") << QStringLiteral("1") << QStringLiteral("-y")
              << outputFile;
    return arguments;
}

void MergeVideoSubtitleData::startConvert()
{
    VoiceData::startConvert();

    QString folder = QFileInfo(filePath).absolutePath();
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (ToolsBaseWidget::s_outputType == 1)
        folder = ToolsBaseWidget::s_outFolder;
    const QString output = mergeOutputPath(filePath, folder);

    const bool softcode = g_MergeSoftcodeMode;
    if (softcode && g_CaptionEffectIndex != 0)
        g_CaptionEffectIndex = 0;

    stage = StageVideoEncoding;
    progress = 0;
    outputPath = output;
    aborted = false;

    // Without a readable subtitle file the media tool could only fail, so
    // the item fails at once with the reason in the log.
    if (subtitlePath.isEmpty()) {
        failWithoutStart(QStringLiteral("no subtitle file was chosen for %1").arg(filePath));
        return;
    }
    if (!QFileInfo(subtitlePath).isFile()) {
        failWithoutStart(QStringLiteral("the subtitle file %1 does not exist").arg(subtitlePath));
        return;
    }

    const QString cacheFolder =
        MyQtCustom::QCommonUtils::GetMainTempFolder(QStringLiteral("cache"));
    if (cacheFolder.isEmpty()) {
        failWithoutStart(QStringLiteral("there is no private work folder for the caption script"));
        return;
    }
    const QString nameStem = MyQtCustom::QCommonUtils::GetStringMD5(subtitlePath);
    const QString assName = nameStem + QStringLiteral(".ass");
    const QString assPath = cacheFolder + QLatin1Char('/') + assName;
    const bool scriptWritten = convertSrtToAss(subtitlePath, assPath, g_CaptionEffectIndex);

    const QString copyPath = cacheFolder + QLatin1Char('/') + nameStem + QLatin1Char('.') +
                             QFileInfo(subtitlePath).suffix();
    if (QFileInfo::exists(copyPath))
        QFile::remove(copyPath);
    const bool copied = QFile::copy(subtitlePath, copyPath);

    if (softcode ? !copied : !scriptWritten) {
        failWithoutStart(QStringLiteral("the subtitles of %1 cannot be prepared in %2")
                             .arg(subtitlePath, cacheFolder));
        return;
    }

    const QStringList arguments =
        mergeArguments(softcode, copyPath, assName, partialPathFor(output));
    startStep(GetFFmpegExePath(), arguments, cacheFolder, output);
}

void MergeVideoSubtitleData::failWithoutStart(const QString &reason)
{
    qWarning("Cannot merge: %s", qUtf8Printable(reason));
    // Reported from the event loop, as a failed process start would be.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (finishIgnored)
                return;
            state = aborted ? StateStopped : StateFailed;
            retryCount = 0;
            emit convertfinished(this);
        },
        Qt::QueuedConnection);
}

// ---- Reading subtitle files ------------------------------------------------------

bool MergeVideoSubtitleData::parseSrtTime(QString &line, QTime &start, QTime &end)
{
    line = line.trimmed();
    const QString startText = line.mid(0, 12);
    const QString endText = line.mid(17, 12);
    for (const QString &format : {QStringLiteral("hh:mm:ss,zzz"), QStringLiteral("hh:mm:ss.zzz")}) {
        const QTime first = QTime::fromString(startText, format);
        const QTime second = QTime::fromString(endText, format);
        if (first.isValid() && second.isValid()) {
            start = first;
            end = second;
            return true;
        }
    }
    return false;
}

void MergeVideoSubtitleData::readSrtFile(QList<SrtEntry *> &entries, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    SrtEntry *current = nullptr;
    QString previous;
    bool firstLine = true;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        QString line = QString::fromUtf8(bytes);
        if (firstLine && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        firstLine = false;
        line = line.trimmed();

        QTime start;
        QTime end;
        if (parseSrtTime(line, start, end)) {
            current = new SrtEntry{QString(), start, end};
            entries.append(current);
        } else if (current && !line.isEmpty()) {
            bool isNumber = false;
            line.toInt(&isNumber, 10);
            if (isNumber && line.length() <= 6 && previous.isEmpty())
                current = nullptr;
            else if (current->text.isEmpty())
                current->text = line;
            else
                current->text += QLatin1Char('\n') + line;
        }
        previous = line;
    }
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
    return captionFontSize(width, height);
}

QByteArray MergeVideoSubtitleData::captionScript(const QList<SrtEntry *> &entries, int width,
                                                 int height, int effectIndex,
                                                 const QString &fontFamily)
{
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
        if (entry->text.isEmpty() || !entry->end.isValid())
            continue;
        QString text = entry->text;
        text.replace(QLatin1Char('\n'), QStringLiteral("\\h\\N\\h"));
        text = QStringLiteral("\\h") + text + QStringLiteral("\\h");
        const QString line = QStringLiteral("Dialogue: 1,%1,%2,DEDO,,0,0,0,,%3")
                                 .arg(captionTime(entry->start), captionTime(entry->end), text);
        script += line.toUtf8() + '\n';
    }
    return script;
}

bool MergeVideoSubtitleData::convertSrtToAss(const QString &srtPath, const QString &assPath,
                                             int effectIndex)
{
    qDebug("convertsrt2ass: write ass file start.....");
    chooseFontFamily();
    QList<SrtEntry *> entries;
    readSrtFile(entries, srtPath);
    const QByteArray script =
        captionScript(entries, width, height, effectIndex, g_CaptionFontFamily);
    qDeleteAll(entries);

    // A script that cannot be written must not leave an older one of the
    // same name for the media tool to pick up.
    QSaveFile file(assPath);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(script) == script.size() && file.commit();
    if (!written) {
        qWarning("Cannot write the caption script %s: %s", qUtf8Printable(assPath),
                 qUtf8Printable(file.errorString()));
        QFile::remove(assPath);
    }
    qDebug("convertsrt2ass: write ass file end.....");
    return written;
}
