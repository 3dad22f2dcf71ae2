#include "common/SoundExtraction.h"

QStringList SoundExtraction::arguments(const QString &media, const QString &wavPath)
{
    // The first output keeps the picture in the run by copying one frame of
    // it into nothing: in a transport or program stream the media tool
    // starts the clock at the first packet of the streams it reads, so with
    // the sound alone a track that starts after the picture would lose its
    // delay. One frame leaves the time the log reports to the sound, and a
    // transport stream takes a picture whose size the tool has not found yet
    // (one that starts late). Without a picture the tool picks what to copy.
    const QStringList keepPicture{
        QStringLiteral("-map"), QStringLiteral("0:V:0?"),    QStringLiteral("-c"),
        QStringLiteral("copy"), QStringLiteral("-frames:v"), QStringLiteral("1"),
        QStringLiteral("-f"),   QStringLiteral("mpegts"),    QStringLiteral("/dev/null")};
    // One WAV holds one track: with every track mapped the tool refuses a
    // file of two.
    const QStringList sound{QStringLiteral("-vn"),
                            QStringLiteral("-map"),
                            QStringLiteral("0:a:0"),
                            QStringLiteral("-ac"),
                            QStringLiteral("1"),
                            QStringLiteral("-ar"),
                            QStringLiteral("16000"),
                            QStringLiteral("-af"),
                            QStringLiteral("aresample=async=1:first_pts=0"),
                            QStringLiteral("-y"),
                            wavPath};
    return QStringList{QStringLiteral("-i"), media} + keepPicture + sound;
}

QString SoundExtraction::knownFailure(const QString &output)
{
    if (output.contains(QLatin1String("Stream map '0:a:0' matches no streams")))
        return tr("No audio stream");
    return QString();
}
