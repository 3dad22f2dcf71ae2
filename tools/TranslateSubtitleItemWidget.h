#pragma once

#include "tools/VoiceItemWidget.h"

// A row of the translation tool: "Translate" starts the item.
class TranslateSubtitleItemWidget : public VoiceItemWidget
{
    Q_OBJECT

public:
    explicit TranslateSubtitleItemWidget(QWidget *parent = nullptr);

    void FlushText() override;
};
