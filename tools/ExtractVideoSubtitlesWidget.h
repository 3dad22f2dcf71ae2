#pragma once

#include "tools/LanguageToolsWidget.h"

// The hard-subtitle extraction page: videos in, the subtitles burnt into
// their picture out as SRT files, named with the chosen language.
class ExtractVideoSubtitlesWidget : public LanguageToolsWidget
{
    Q_OBJECT

public:
    explicit ExtractVideoSubtitlesWidget(QWidget *parent = nullptr);

    void retranslateUi() override;

protected:
    QString &languageTarget() override;
    VoiceData *newItem() override;
    VoiceItemWidget *newRow(QWidget *parent) override;
};
