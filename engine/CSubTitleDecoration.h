#pragma once

#include <QImage>
#include <QRect>

namespace VESDKManager {

struct ScriptInfo;

// The style profile's background and front images, drawn around a subtitle's
// text box on the output frame.
class CSubTitleDecoration
{
public:
    // `wholeFrame` stretches the background over the frame (the style sample).
    static void drawBackground(QImage &frame, const ScriptInfo &info, bool wholeFrame,
                               const QRect &box);
    static void drawFrontImages(QImage &frame, const ScriptInfo &info, const QRect &box);
    // Whether the profile has an image that the two above would draw.
    static bool hasImages(const ScriptInfo &info);
};

} // namespace VESDKManager
