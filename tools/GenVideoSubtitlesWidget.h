#pragma once

#include "tools/LanguageToolsWidget.h"

// The speech-to-text page: a batch page with a target-language choice.
// Each item turns a video's or audio's sound into an SRT file beside it
// (or in the chosen output folder), translated when a language is chosen.
class GenVideoSubtitlesWidget : public LanguageToolsWidget
{
    Q_OBJECT

public:
    explicit GenVideoSubtitlesWidget(QWidget *parent = nullptr);

    void retranslateUi() override;

protected:
    // Texts of the help lines, in the page's own context.
    virtual void setHelpTexts();
    VoiceData *newItem() override;
    VoiceItemWidget *newRow(QWidget *parent) override;
    QString &languageTarget() override;
};
