#pragma once

#include "engine/VACoderINFO.h"

#include <cstdint>
#include <string>

namespace VESDKManager {

using MyUtilsDecoder::VACoderINFO;

struct MyRect
{
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// Static helpers around the decoder library and the item JSON.
class SDKUtils
{
public:
    SDKUtils() = default;
    ~SDKUtils() = default;

    // A file that a probe could not write, and the system's words for why.
    struct WriteFailure
    {
        std::string path;
        std::string reason;
    };

    // Probing through the decoder library; 0 on success, -1 otherwise. A
    // file the library could not write is told in `failure` (the media's
    // description still counts as probed when only its first picture could
    // not be written). These live beside the decoder binding, not in
    // SDKUtils.cpp.
    static int GetVideoInfo(std::string path, VACoderINFO *info, std::string second,
                            WriteFailure *failure = nullptr);
    static int GetVideoWaveData(std::string path, std::string output, int *value,
                                WriteFailure *failure = nullptr);
    static int GetVideoThumblist(std::string path, std::string folder, int *value, int seconds,
                                 int width, WriteFailure *failure = nullptr);

    // The media information object of the item JSON.
    static std::string GetJson_VACoderINFO(VACoderINFO *info);
    static int SetJson_VACoderINFO(VACoderINFO *info, std::string json);

    // The item kind of an item JSON text (from its nested "CBaseContext"), and the
    // "MediaType" of a base object; -1 when not found.
    static int GetJson_MediaType(std::string itemJson);
    static int GetJson_MediaType2(std::string baseJson);

    static void SetMyRectValue(MyRect &rect, float left, float top, float right, float bottom);
    static void SetMyRectValue(MyRect &rect, MyRect from);
    static bool MyRectEqual(MyRect &a, MyRect &b);

    // Swaps the first and third byte of each 4-byte pixel in place.
    static void convertBGRAtoRGBA(uint8_t *pixels, int width, int height);
};

} // namespace VESDKManager
