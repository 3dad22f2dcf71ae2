#pragma once

#include "tools/VoiceItemWidget.h"

// A row of the speech-to-text tool: "Generate" starts the item.
class GenVideoSubtitleItemWidget : public VoiceItemWidget
{
    Q_OBJECT

public:
    explicit GenVideoSubtitleItemWidget(QWidget *parent = nullptr);

    void FlushText() override;
};
