#pragma once

#include "engine/VDstData.h"

#include <atomic>
#include <cstdint>

namespace VESDKManager {

struct YuvFrame;

// The timeline clock and mixer shared by the preview and the export: it owns the
// output format, one frame buffer and one audio buffer, and walks the media
// manager's track lists to compose a frame or a slice of audio at the current
// time, to seek every track and to step the clock by one frame.
class CTimeLineBase
{
public:
    CTimeLineBase();
    virtual ~CTimeLineBase();
    CTimeLineBase(const CTimeLineBase &) = delete;
    CTimeLineBase &operator=(const CTimeLineBase &) = delete;

    // Clock to 0, frame size from the main video item, fresh buffers, duration.
    // A frame size out of bounds leaves no buffers: nothing is composed.
    virtual void Init();
    // Frees both buffers and uninitialises every track list.
    virtual void UnInit();
    // Mixes `bytes` bytes of audio at the current time into the audio buffer.
    virtual void ProcessAudio(int bytes);
    // Composes the frame at the current time into the frame buffer.
    virtual void ProcessFrame();
    // Composes the frame at the current time into 4:2:0 planes of the frame
    // size; false when some item can only be drawn by ProcessFrame (the planes
    // may then be half drawn).
    bool ProcessFramePlanes(YuvFrame &frame);
    virtual void ProcessSeek(int64_t time);
    // Advances every track and the clock by one frame.
    virtual int NextTime();
    virtual void Abort();
    // The larger of the enabled tracks' end and the main video item's duration.
    virtual int FlushDurationTime();

    // The frame size Init chooses: the main video item's picture, else 1920 x 1080.
    static void timelineFrameSize(int *width, int *height);

    // The engine that drives the track lists now (their decoders and clocks):
    // the running export or the playing preview; null when neither does.
    static CTimeLineBase *tracksHolder();

protected:
    // Only one engine may drive the track lists at a time. True when this one
    // holds them now (also when it already did).
    bool claimTracks();
    void releaseTracks();
    bool holdsTracks() const { return tracksHolder() == this; }
    // Frees the frame and audio buffers only, leaving the track lists alone.
    void releaseBuffers();

    std::atomic<int64_t> curTime{0};
    std::atomic<int64_t> frameIndex{0};
    std::atomic<int64_t> duration{0};
    std::atomic<int32_t> abort{0};
    uint8_t *videoBuffer = nullptr;
    uint8_t *audioBuffer = nullptr;
    int32_t videoSize = 0;
    int32_t audioSize = 0;
    VDstData dstData;
    int32_t mode = 0;

private:
    // Hands every enabled list, in drawing order, readied, to draw(list)
    // until it returns false; disabled lists let go of their decoders.
    template <typename Draw> bool drawLists(Draw draw);
};

} // namespace VESDKManager
