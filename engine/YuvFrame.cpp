/*
 * Fills a 4:2:0 frame with limited-range black, or copies a same-layout picture into it plane by
 * plane and row by row, honouring each side's stride.
 */
#include "engine/YuvFrame.h"

#include <algorithm>
#include <cstring>

namespace VESDKManager {

void YuvFrame::fillBlack()
{
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : chromaHeight();
        const int columns = plane == 0 ? width : chromaWidth();
        // Limited-range black is luma 16, and 128 is neutral chroma.
        const int value = plane == 0 ? 16 : 128;
        for (int y = 0; y < rows; ++y)
            std::memset(planes[plane] + size_t(y) * size_t(strides[plane]), value, size_t(columns));
    }
}

void YuvFrame::copyFrom(const uint8_t *const source[3], const int sourceStrides[3], int sourceWidth,
                        int sourceHeight)
{
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane == 0 ? 0 : 1;
        // Source chroma sizes round up: a 5-pixel-wide source has 3 chroma columns. The copy is
        // clipped to this frame.
        const int rows =
            std::min(plane == 0 ? height : chromaHeight(), (sourceHeight + shift) >> shift);
        const int columns =
            std::min(plane == 0 ? width : chromaWidth(), (sourceWidth + shift) >> shift);
        if (columns <= 0)
            continue;
        for (int y = 0; y < rows; ++y) {
            std::memcpy(planes[plane] + size_t(y) * size_t(strides[plane]),
                        source[plane] + size_t(y) * size_t(sourceStrides[plane]), size_t(columns));
        }
    }
}

} // namespace VESDKManager
