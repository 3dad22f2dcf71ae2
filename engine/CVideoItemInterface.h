#pragma once

#include "engine/CItemBaseInterface.h"
#include "engine/VACoderINFO.h"

#include <cstdint>
#include <string>

namespace VESDKManager {

// A video or audio file placed on a track; its pictures and sound come from a
// decoder opened while the item is active.
class CVideoItemInterface : public CItemBaseInterface
{
public:
    // A new media item. Defined beside the media item itself (in engine/), which
    // carries the decoder library.
    static CVideoItemInterface *newInstance();

    virtual MyUtilsDecoder::VACoderINFO *getMediaInfo() = 0;
    virtual void setMediaDisable(int video, int audio) = 0;
    virtual void getMediaDisable(int *video, int *audio) = 0;
    virtual void setMediaMinPos(int64_t pos) = 0;
    virtual void setMediaMaxPos(int64_t pos) = 0;
    virtual void setMediaStartOffset(int64_t offset) = 0;
    virtual int64_t getMediaMinPos() = 0;
    virtual int64_t getMediaMaxPos() = 0;
    virtual void setAjustAudio(int volume, int fadeIn, int fadeOut, int fourth) = 0;
    virtual void getAjustAudio(int *volume, int *fadeIn, int *fadeOut, int *fourth) = 0;
    // Points the item at a file with its media information (kept unchanged when
    // info is null) and resets its place and audio adjustment.
    virtual void setMedia(std::string path, MyUtilsDecoder::VACoderINFO *info, int unused) = 0;
};

} // namespace VESDKManager
