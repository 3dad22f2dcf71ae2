#pragma once

#include "tools/GenVideoSubtitleItemWidget.h"

// A row of the one-click tool.
class OneClickGenVideoItemWidget : public GenVideoSubtitleItemWidget
{
    Q_OBJECT

public:
    explicit OneClickGenVideoItemWidget(QWidget *parent = nullptr);

    void FlushText() override;
};
