/*
 * Turns subtitle entries into SRT or plain-text file bodies and puts the bytes on disk. bodyFor
 * arranges each entry's text and translation by display mode; srtText numbers and times those
 * bodies, and plainText strips their markup. withByteOrderMark and writeFile are the last two
 * steps before a file exists.
 */
#include "media/SubtitleFileWriter.h"

#include "common/SrtFormat.h"
#include "common/SrtMarkup.h"
#include "common/WholeFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

QString SubtitleFileWriter::bodyFor(const SubtitleEntry &entry, int showMode)
{
    // Checked before the mode, so an entry without a translation never gains an extra line. An
    // empty text with a translation in mode 0 still starts with a line break.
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

QString SubtitleFileWriter::srtText(const QVector<SubtitleEntry> &entries, int showMode)
{
    QString text;
    int number = 0;
    // Block numbers start at 1 and follow entry order. Start and end are divided by 1000 with
    // truncation, so 2,500,999 becomes 2500.
    for (const SubtitleEntry &entry : entries)
        text += SrtFormat::block(++number, entry.start / 1000, entry.end / 1000,
                                 bodyFor(entry, showMode));
    return text;
}

QString SubtitleFileWriter::plainText(const QVector<SubtitleEntry> &entries, int showMode)
{
    QString text;
    for (const SubtitleEntry &entry : entries)
        text += SrtMarkup::toPlainText(bodyFor(entry, showMode)) + QLatin1Char('\n');
    return text;
}

QByteArray SubtitleFileWriter::withByteOrderMark(const QString &text)
{
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool SubtitleFileWriter::writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // The new file would replace one the user may not change.
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isWritable()) {
        if (error)
            *error = QCoreApplication::translate("SubtitleFileWriter", "The file is read-only.");
        return false;
    }
    WholeFile file(path);
    // The chain stops at the first step that fails, so write and commit run only on an opened
    // file, and errorString reports the step that failed.
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}
