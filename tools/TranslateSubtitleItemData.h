#pragma once

#include "tools/VoiceData.h"

// The translation tool's target language, shared by its items.
extern QString g_TranslateLanguage;

// One SRT file of the translation tool: a fresh copy of it goes to the
// helper program, whose JSON result becomes "BASE.CODE.srt"; a run without
// a result is tried again with the other translation service.
class TranslateSubtitleItemData : public VoiceData
{
    Q_OBJECT

public:
    TranslateSubtitleItemData();

    // Removes one trailing language suffix (".en", ".zh-Hans", any case).
    static QString stripLanguageSuffix(const QString &name);
    // The output path for an input and a target language.
    static QString outputPathFor(const QString &inputPath, const QString &languageCode);

    QString srtPath() const;
    QString jsonPath() const;

public slots:
    void startConvert() override;
    void ffmpegProcess_Finished(int exitCode) override;

private:
    // Makes the helper's copy of `input` at `copy`, once `output` is known to
    // be a name that can be made and the input to hold cues the helper can
    // read; "" or why it cannot.
    static QString copyInput(const QString &input, const QString &copy, const QString &stem,
                             const QString &output);
};
