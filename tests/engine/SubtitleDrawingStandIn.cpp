// Lets test programs link the subtitle item while the engine is built without
// its drawing; these programs never draw.
#include "engine/CSubTitleItem.h"

void VESDKManager::CSubTitleItem::ProcessVideo(uint8_t *, int64_t) {}
