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
    void createItemWidget() override;
    void addItemData(VoiceData *record) override;

protected:
    // Texts of the help lines, in the page's own context.
    virtual void setHelpTexts();
    virtual VoiceData *newItem();
    virtual VoiceItemWidget *newRow(QWidget *parent);
    QString &languageTarget() override;
};
