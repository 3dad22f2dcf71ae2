#pragma once

#include <QImage>

#include <string>

namespace VESDKManager {

// Script information and decoration of one style profile. The style panel's
// profile owns it; the style holder and the subtitle drawing only point at it.
struct ScriptInfo
{
    std::string Title = "Default Advanced SubStation Alpha file";
    std::string ScriptType = "v4.00+";
    std::string ScaledBorderAndShadow = "No";
    std::string Collisions = "Normal";
    int WrapStyle = 0;
    int Reserved1 = 0;
    int Reserved2 = 0;
    float Timer = 100.0f;
    std::string OriginalScript;
    std::string OriginalTranslation;
    std::string OriginalEditing;
    std::string OriginalTiming;
    std::string ScriptUpdatedBy;
    std::string UpdateDetails;

    // Decoration drawn around the subtitle text.
    QImage BackgroundImage;
    int BGHORMode = 0;
    int BGHORSpec = 0;
    QImage FrontImageL;
    QImage FrontImageR;
    int FrontHORMode = 0;
    int FrontHORSpec = 0;
};

} // namespace VESDKManager
