#include "media/SubtitleFileWriter.h"

#include "common/SrtFormat.h"
#include "media/SubtitleFileReader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

QString SubtitleFileWriter::bodyFor(const SubtitleEntry &entry, int showMode)
{
    if (entry.translation.isEmpty())
        return entry.text;
    switch (showMode) {
    case 0:
        return entry.text + QLatin1Char('\n') + entry.translation;
    case 1:
        return entry.translation + QLatin1Char('\n') + entry.text;
    case 3:
        return entry.translation;
    default:
        return entry.text;
    }
}

QString SubtitleFileWriter::srtTime(qint64 time)
{
    return SrtFormat::timeText(time / 1000);
}

QString SubtitleFileWriter::protectTimeLines(const QString &text)
{
    if (!text.contains(QLatin1String("-->")))
        return text;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        qint64 start = 0;
        qint64 end = 0;
        // The VTT reader reads hour-less times too, so those are marked as well.
        if (SubtitleFileReader::parseTimeLine(line, &start, &end, true))
            line.replace(QLatin1String("-->"), SubtitleFileReader::markedTimeArrow());
    }
    return lines.join(QLatin1Char('\n'));
}

QString SubtitleFileWriter::srtText(const QVector<SubtitleEntry> &entries, int showMode)
{
    QString text;
    int number = 0;
    for (const SubtitleEntry &entry : entries) {
        text += QString::number(++number) + QLatin1Char('\n');
        text +=
            srtTime(entry.start) + QLatin1String(" --> ") + srtTime(entry.end) + QLatin1Char('\n');
        text += protectTimeLines(bodyFor(entry, showMode)) + QLatin1String("\n\n");
    }
    return text;
}

QString SubtitleFileWriter::plainText(const QVector<SubtitleEntry> &entries, int showMode)
{
    QString text;
    for (const SubtitleEntry &entry : entries)
        text += bodyFor(entry, showMode) + QLatin1Char('\n');
    return text;
}

QByteArray SubtitleFileWriter::withByteOrderMark(const QString &text)
{
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool SubtitleFileWriter::writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // The save file would replace a file the user may not change.
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isWritable()) {
        if (error)
            *error = QCoreApplication::translate("SubtitleFileWriter", "The file is read-only.");
        return false;
    }
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
