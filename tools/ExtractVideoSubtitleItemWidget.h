#pragma once

#include "tools/VoiceItemWidget.h"

// A row of the hard-subtitle extraction tool: "Extract" starts the item.
class ExtractVideoSubtitleItemWidget : public VoiceItemWidget
{
    Q_OBJECT

public:
    explicit ExtractVideoSubtitleItemWidget(QWidget *parent = nullptr);

    void FlushText() override;
};
