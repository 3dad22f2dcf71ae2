#pragma once

namespace VESDKManager {

// Teaches the process's fontconfig the font names that style profiles use but
// this platform does not ship, so they resolve to the fonts we install.
class CFontAliases
{
public:
    // Safe to call from any thread and any number of times; the work is done once.
    static void install();
    // Whether the aliases were taken by fontconfig.
    static bool installed();
};

} // namespace VESDKManager
