#pragma once

#include <cstdint>

namespace VESDKManager {

// A picture of 8-bit 4:2:0 planes (BT.601, limited range; chroma halved both
// ways) that the export composes in when every item of a frame can draw into
// one: the video's own planes, the subtitles blended over them. The planes
// belong to whoever set them up (the encoder's next picture).
struct YuvFrame
{
    uint8_t *planes[3] = {nullptr, nullptr, nullptr};
    int strides[3] = {0, 0, 0};
    int width = 0;
    int height = 0;

    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }

    void fillBlack();
    // Copies a picture of the same layout, cut to this frame's size; a smaller
    // one leaves the rest of the frame as it was.
    void copyFrom(const uint8_t *const source[3], const int sourceStrides[3], int sourceWidth,
                  int sourceHeight);
};

} // namespace VESDKManager
