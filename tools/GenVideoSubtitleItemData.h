#pragma once

#include "tools/VoiceData.h"

// The speech-to-text target language shared by every item of that tool;
// empty keeps the recognised text.
extern QString g_GenVideoLanguage;

// One file of the speech-to-text tool. Its job has up to three steps, each
// leaving its result in the work folder under the item's own name:
// the sound as a 16 kHz mono WAV, the recognised SRT, and with a target
// language the translation JSON. A job started again goes on from the first
// missing result.
class GenVideoSubtitleItemData : public VoiceData
{
    Q_OBJECT

public:
    GenVideoSubtitleItemData();

    // The target language this item's tool has chosen.
    virtual QString targetLanguage() const;

    // "FOLDER/BASE.srt" or "FOLDER/BASE.CODE.srt" for an input path.
    static QString outputPathFor(const QString &inputPath, const QString &languageCode);
    // The input's file name without any ".<suffix>" of its last suffix.
    static QString baseNameOf(const QString &fileName);
    // The output folder: the fixed one when chosen, else the input's own.
    static QString outputFolderFor(const QString &inputPath);
    // Whether `srt` holds at least one block with a timing line and text.
    static bool hasSubtitleBlocks(const QByteArray &srt);
    // Why no output can be made at `path` (the system's reason), found by
    // making a file beside it, as the output will be, and removing it again;
    // "" when it can. A run asks before its long steps rather than finding
    // out at their end.
    static QString outputProblem(const QString &path);
    // Writes the helper's translation JSON as the output SRT (the translation
    // alone), then removes `doneWith`: "" when written, else why not, with the
    // output's path. For a worker thread.
    static QString writeTranslation(const QString &jsonPath, const QString &outputPath,
                                    const QStringList &doneWith);

    QString wavPath() const;
    QString srtPath() const;
    QString jsonPath() const;

public slots:
    void startConvert() override;
    void ffmpegProcess_Finished(int exitCode) override;

protected:
    // The helper's step left no usable result: fails at once when the helper
    // said another attempt cannot change that, else tries again (failing with
    // `cleanEndReason` after the last retry when the helper ended cleanly).
    void helperGaveNothing(const QString &cleanEndReason);
    // Why the helper failed, in the words the row shows.
    QString helperFailure() const;
    // Goes on once the recognised subtitles are known to be usable, or not.
    void recognitionChecked(bool usable);
    // Writes the recognised SRT as the output and ends the run.
    void finishWithRecognition();
    // Starts the step whose result is the first one missing.
    void startNextStep();
};
