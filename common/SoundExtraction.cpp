#include "common/SoundExtraction.h"

QStringList SoundExtraction::arguments(const QString &media, const QString &wavPath)
{
    // One WAV holds one track: with every track mapped the tool refuses a
    // file of two.
    return {QStringLiteral("-i"),
            media,
            QStringLiteral("-vn"),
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
}
