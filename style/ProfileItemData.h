#pragma once

#include "engine/ScriptInfo.h"
#include "engine/V4Style.h"

#include <QMetaType>
#include <QString>

#include <vector>

// One subtitle style profile in memory: what its INI file holds, plus the
// script information and styles that the style holder draws with. The holder
// keeps pointers to `scriptInfo` and `styles` while the profile is current, so
// a record that has been current lives as long as the program.
class ProfileItemData
{
public:
    ProfileItemData();
    ~ProfileItemData();
    ProfileItemData(const ProfileItemData &) = delete;
    ProfileItemData &operator=(const ProfileItemData &) = delete;

    // A style record with the values every style starts from.
    static VESDKManager::V4Style *newStyle();

    // Replaces the styles (taking ownership of `replacement`) and deletes the
    // old ones; callers hold the style holder's lock when the holder may point here.
    void replaceStyles(std::vector<VESDKManager::V4Style *> replacement);

    // The name shown: a built-in profile's Chinese name while the interface
    // is Chinese, else its name.
    QString shownName() const;

    int ID = 0;
    bool Isuser = false;
    QString FilePath;
    QString Name;
    QString Name_ZH;
    QString CreateDate;
    QString IconData;
    QString MD5;
    VESDKManager::ScriptInfo scriptInfo;
    // Owned; in file order.
    std::vector<VESDKManager::V4Style *> styles;
    // Differs from its file; only a modified record is saved.
    bool modified = false;
    // Highlighted as the list's current profile.
    bool inUse = false;
};

Q_DECLARE_METATYPE(ProfileItemData *)
