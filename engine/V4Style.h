#pragma once

#include <string>

namespace VESDKManager {

// One ASS style, fields in the order of the ASS "Style:" line. Colours are
// ASS colour texts: "&H" then alpha, blue, green and red, two hex digits each.
struct V4Style
{
    std::string Name = "DEDO";
    std::string Fontname = "Arial";
    int Fontsize = 50;
    std::string PrimaryColour = "&H00FFFFFF";
    std::string SecondaryColour = "&H000000FF";
    std::string OutlineColour = "&H00000000";
    std::string BackColour = "&H00000000";
    int Bold = 0;
    int Italic = 0;
    int Underline = 0;
    int StrikeOut = 0;
    int ScaleX = 100;
    int ScaleY = 100;
    int Spacing = 0;
    int Angle = 0;
    int BorderStyle = 1;
    int Outline = 2;
    int Shadow = 2;
    int Alignment = 2;
    int MarginL = 10;
    int MarginR = 10;
    int MarginV = 10;
    int Encoding = 1;
};

} // namespace VESDKManager
