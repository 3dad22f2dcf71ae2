#include "tools/OneClickGenVideoItemData.h"

QString g_OneClickLanguage;

OneClickGenVideoItemData::OneClickGenVideoItemData() = default;

QString OneClickGenVideoItemData::targetLanguage() const
{
    return g_OneClickLanguage;
}

void OneClickGenVideoItemData::m_timer_slots()
{
    // Full pace up to the step's mark, then half pace on towards 9800.
    const int fastUntil = stage == StageTranslation ? -1 : speechStageProgressMark(stage);
    if (progress <= fastUntil)
        progress += 2;
    else if (progress <= 9800)
        progress += 1;
    else
        return;
    emit updateProgress(this);
}
