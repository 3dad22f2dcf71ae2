#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The sound a speech recognizer is given: the media tool's command that
// extracts a media file's first audio track as 16 kHz mono WAV. The batch
// tools and the editor share it, so that both hear the same.
class SoundExtraction
{
    Q_DECLARE_TR_FUNCTIONS(SoundExtraction)

public:
    // The media tool's arguments that extract the sound of `media` into
    // `wavPath` (both absolute; the WAV is the last argument). The sound
    // keeps the media's clock in every container: a track that starts after
    // the picture is padded with silence from the media's start, so what is
    // recognised falls where it is spoken, and the WAV lasts as far as the
    // tool's log says it reached.
    static QStringList arguments(const QString &media, const QString &wavPath);
    // Our words for a failed extraction whose log `output` shows that the
    // media holds no sound at all; "" for any other failure.
    static QString knownFailure(const QString &output);
};
