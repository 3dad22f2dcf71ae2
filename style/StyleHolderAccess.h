#pragma once

#include "engine/MyClsLock.h"

class ProfileItemData;

namespace VESDKManager {
class CLibAssConvert;
}

// The style panel's one way to the style holder: hand it a profile, take its
// lock while changing records it may be drawing from, and ask for a redraw.
class StyleHolderAccess
{
public:
    // Holds the style holder's lock for a scope: the export worker copies the
    // current records under that lock, so it never sees a half-made change.
    class Guard
    {
    public:
        Guard();
        ~Guard();
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

    private:
        VESDKManager::MyClsLockGuard m_guard;
    };

    static VESDKManager::CLibAssConvert *holder();

    // The holder draws with `record` from now on (null: with no profile).
    static void handOver(ProfileItemData *record);
    // Whether the holder points at `record`'s script information.
    static bool isHeldProfile(const ProfileItemData *record);
    // Tells the holder that records changed and has the preview drawn again.
    static void refreshPreview();
};
