/*
 * Reaches the one style holder through its interface singleton. Guard takes the holder's Lock,
 * handOver passes a record's scriptInfo and styles by pointer, and refreshPreview flags a change
 * and forces a render.
 */
#include "style/StyleHolderAccess.h"

#include "engine/CLibAssConvert.h"
#include "engine/CRenderInterface.h"
#include "style/ProfileItemData.h"

using VESDKManager::CLibAssConvert;

StyleHolderAccess::Guard::Guard() : m_guard(holder()->Lock) {}

StyleHolderAccess::Guard::~Guard() = default;

CLibAssConvert *StyleHolderAccess::holder()
{
    // The interface has exactly one implementation, the holder itself.
    return static_cast<CLibAssConvert *>(VESDKManager::CLibassConvert_Interface::GetInstance());
}

void StyleHolderAccess::handOver(ProfileItemData *record)
{
    if (record)
        holder()->setAssParams(record->ID, &record->scriptInfo, &record->styles);
    else
        holder()->setAssParams(0, nullptr, nullptr);
}

bool StyleHolderAccess::isHeldProfile(const ProfileItemData *record)
{
    if (!record)
        return false;
    Guard guard;
    // Comparing scriptInfo's address identifies the record, since the holder keeps only pointers
    // into it.
    return holder()->ScriptInfoPtr == &record->scriptInfo;
}

void StyleHolderAccess::refreshPreview()
{
    holder()->SetParamChange();
    VESDKManager::CRenderInterface::getInstance()->froceUpdateRender();
}
