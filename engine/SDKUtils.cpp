/*
 * Converts the decoder library's media description to and from its JSON object, reads an item's
 * kind from its JSON text, and holds small rectangle and pixel helpers. Parsed trees are held in
 * ItemJson::Tree, which frees them on every return path. Numbers are read through ItemJson, so
 * values out of range saturate instead of wrapping.
 */
#include "engine/SDKUtils.h"

#include "engine/ItemJson.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace VESDKManager {

namespace {

using JsonPointer = ItemJson::Tree;

JsonPointer parse(const std::string &text)
{
    // The length is passed so that parsing is bounded by the string's size rather than by a
    // terminating zero.
    return JsonPointer(cJSON_ParseWithLength(text.data(), text.size()));
}

bool keyIs(const cJSON *member, const char *key)
{
    return member->string && std::strcmp(member->string, key) == 0;
}

} // namespace

std::string SDKUtils::GetJson_VACoderINFO(VACoderINFO *info)
{
    // A null info prints the values of a default-constructed record instead.
    VACoderINFO empty;
    const VACoderINFO &source = info ? *info : empty;
    JsonPointer root(cJSON_CreateObject());
    cJSON *object = root.get();
    // 64-bit fields are stored as double, which holds integers exactly only up to 2^53.
    cJSON_AddNumberToObject(object, "Duration", static_cast<double>(source.Duration));
    cJSON_AddNumberToObject(object, "Seekable", source.Seekable);
    cJSON_AddNumberToObject(object, "bVideoStream", source.bVideoStream);
    cJSON_AddNumberToObject(object, "VideoFormat", source.VideoFormat);
    cJSON_AddNumberToObject(object, "Width", source.Width);
    cJSON_AddNumberToObject(object, "Height", source.Height);
    cJSON_AddNumberToObject(object, "FrameRateNum", source.FrameRateNum);
    cJSON_AddNumberToObject(object, "FrameRateDen", source.FrameRateDen);
    cJSON_AddNumberToObject(object, "bAudioStream", source.bAudioStream);
    cJSON_AddNumberToObject(object, "AudioFormat", source.AudioFormat);
    cJSON_AddNumberToObject(object, "SampleRate", source.SampleRate);
    cJSON_AddNumberToObject(object, "nChannel", source.nChannel);
    cJSON_AddNumberToObject(object, "BitsPerSample", source.BitsPerSample);
    // The export reads the bit rates, so a project opened again must keep them.
    cJSON_AddNumberToObject(object, "VideoBitRate", static_cast<double>(source.VideoBitRate));
    cJSON_AddNumberToObject(object, "AudioBitRate", static_cast<double>(source.AudioBitRate));
    return ItemJson::print(object);
}

int SDKUtils::SetJson_VACoderINFO(VACoderINFO *info, std::string json)
{
    JsonPointer root = parse(json);
    if (!info || !root)
        return 0;
    // Unknown keys and values that are not numbers are skipped. Fields missing from the text keep
    // their current values, and a key repeated in the text leaves the value of its last
    // occurrence.
    for (const cJSON *member = root->child; member; member = member->next) {
        if (!cJSON_IsNumber(member) || !member->string)
            continue;
        if (keyIs(member, "Duration"))
            info->Duration = ItemJson::toInt64(member);
        else if (keyIs(member, "Seekable"))
            info->Seekable = ItemJson::toInt32(member);
        else if (keyIs(member, "bVideoStream"))
            info->bVideoStream = ItemJson::toInt32(member);
        else if (keyIs(member, "VideoFormat"))
            info->VideoFormat = ItemJson::toInt32(member);
        else if (keyIs(member, "Width"))
            info->Width = ItemJson::toInt32(member);
        else if (keyIs(member, "Height"))
            info->Height = ItemJson::toInt32(member);
        else if (keyIs(member, "FrameRateNum"))
            info->FrameRateNum = ItemJson::toInt32(member);
        else if (keyIs(member, "FrameRateDen"))
            info->FrameRateDen = ItemJson::toInt32(member);
        else if (keyIs(member, "bAudioStream"))
            info->bAudioStream = ItemJson::toInt32(member);
        else if (keyIs(member, "AudioFormat"))
            info->AudioFormat = ItemJson::toInt32(member);
        else if (keyIs(member, "SampleRate"))
            info->SampleRate = ItemJson::toInt32(member);
        else if (keyIs(member, "nChannel"))
            info->nChannel = ItemJson::toInt32(member);
        else if (keyIs(member, "BitsPerSample"))
            info->BitsPerSample = ItemJson::toInt32(member);
        else if (keyIs(member, "VideoBitRate"))
            info->VideoBitRate = ItemJson::toInt64(member);
        else if (keyIs(member, "AudioBitRate"))
            info->AudioBitRate = ItemJson::toInt64(member);
    }
    // Returns 0 in every case, including a null info or a text that does not parse.
    return 0;
}

int SDKUtils::GetJson_MediaType(std::string itemJson)
{
    // A kind named twice would let the class and the stored kind differ.
    JsonPointer root = parse(itemJson);
    // The result is -1 when the text does not parse, when it has no MediaType or more than one
    // across its bases, or when its single MediaType lies outside the first base or is not a
    // number.
    return root ? ItemJson::itemKind(root.get()) : -1;
}

int SDKUtils::GetJson_MediaType2(std::string baseJson)
{
    JsonPointer root = parse(baseJson);
    // Unlike GetJson_MediaType, this looks at the object's own members, not at nested CBaseContext
    // strings. A key present twice gives -1 rather than either value.
    if (!root || ItemJson::countKey(root.get(), "MediaType") != 1)
        return -1;
    for (const cJSON *member = root->child; member; member = member->next) {
        if (keyIs(member, "MediaType"))
            return cJSON_IsNumber(member) ? ItemJson::toInt32(member) : -1;
    }
    return -1;
}

void SDKUtils::SetMyRectValue(MyRect &rect, float left, float top, float right, float bottom)
{
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
}

void SDKUtils::SetMyRectValue(MyRect &rect, MyRect from)
{
    rect = from;
}

bool SDKUtils::MyRectEqual(MyRect &a, MyRect &b)
{
    // Edges count as equal within 0.0001, so 0.5 and 0.50005 compare equal; an edge that is NaN
    // never does.
    const float limit = 0.0001f;
    return std::fabs(a.left - b.left) <= limit && std::fabs(a.top - b.top) <= limit &&
           std::fabs(a.right - b.right) <= limit && std::fabs(a.bottom - b.bottom) <= limit;
}

void SDKUtils::convertBGRAtoRGBA(uint8_t *pixels, int width, int height)
{
    // The size is computed in 64 bits, so 50000 by 50000 pixels (10^10 bytes) does not overflow
    // int. The buffer must hold width*height*4 bytes.
    const int64_t bytes = static_cast<int64_t>(width) * height * 4;
    if (!pixels || width <= 0 || height <= 0 || bytes <= 0)
        return;
    for (int64_t at = 0; at < bytes; at += 4) {
        const uint8_t first = pixels[at];
        pixels[at] = pixels[at + 2];
        pixels[at + 2] = first;
    }
}

} // namespace VESDKManager
