/*
 * Manages a profile record's owned style pointers and picks the name it shows.
 */
#include "style/ProfileItemData.h"

#include "common/GlobalUserData.h"

using VESDKManager::V4Style;

ProfileItemData::ProfileItemData() = default;

ProfileItemData::~ProfileItemData()
{
    for (V4Style *style : styles)
        delete style;
}

V4Style *ProfileItemData::newStyle()
{
    return new V4Style;
}

void ProfileItemData::replaceStyles(std::vector<V4Style *> replacement)
{
    // After the swap, the parameter holds the old styles, which are then deleted.
    styles.swap(replacement);
    for (V4Style *style : replacement)
        delete style;
}

QString ProfileItemData::shownName() const
{
    if (!Isuser && !Name_ZH.isEmpty() && IsUILanguageZH())
        return Name_ZH;
    return Name;
}
