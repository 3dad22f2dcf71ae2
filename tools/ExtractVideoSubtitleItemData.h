#pragma once

#include "tools/VoiceData.h"

// The hard-subtitle extraction page's language code; empty for "Original".
extern QString g_ExtractLanguage;

// One video of the hard-subtitle extraction tool: its frames are sampled
// into the cache folder, read by the OCR step, and the OCR's SRT becomes
// the output. Frames and OCR results stay, so a later run of the same video
// (the same content, wherever it lies) starts at the first missing one.
class ExtractVideoSubtitleItemData : public VoiceData
{
    Q_OBJECT

public:
    // The OCR step runs in a stage of its own, so its end is told from the
    // end of the frame extraction.
    static constexpr int StageOcr = 5;

    ExtractVideoSubtitleItemData();

    QString framesFolder() const;
    QString ocrSrtPath() const;
    QString ocrTextPath() const;

public slots:
    void startConvert() override;
    void ffmpegProcess_Finished(int exitCode) override;
    // The bar moves on to 9800 whatever the step.
    void m_timer_slots() override;

private:
    // Writes the OCR's SRT as the output (failed when there is none).
    void finishWithOcrResult();
    QString cacheFile(const QString &suffix) const;
};
