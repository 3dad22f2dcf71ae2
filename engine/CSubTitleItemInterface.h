#pragma once

#include "engine/CItemBaseInterface.h"

namespace VESDKManager {

// A subtitle on the timeline; its operations are those of every item.
class CSubTitleItemInterface : public CItemBaseInterface
{
};

} // namespace VESDKManager
