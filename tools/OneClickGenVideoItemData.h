#pragma once

#include "tools/GenVideoSubtitleItemData.h"

// The one-click tool's own target language; empty keeps the recognised text.
extern QString g_OneClickLanguage;

// An item of the one-click tool: the speech-to-text job with the tool's own
// language and a bar that never waits at a step's cap.
class OneClickGenVideoItemData : public GenVideoSubtitleItemData
{
    Q_OBJECT

public:
    OneClickGenVideoItemData();

    QString targetLanguage() const override;

public slots:
    void m_timer_slots() override;
};
