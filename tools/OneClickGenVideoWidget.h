#pragma once

#include "tools/GenVideoSubtitlesWidget.h"

// The one-click tool: the speech-to-text page with its own language, texts
// and pace of progress.
class OneClickGenVideoWidget : public GenVideoSubtitlesWidget
{
    Q_OBJECT

public:
    explicit OneClickGenVideoWidget(QWidget *parent = nullptr);

protected:
    void setHelpTexts() override;
    VoiceData *newItem() override;
    VoiceItemWidget *newRow(QWidget *parent) override;
    QString &languageTarget() override;
};
