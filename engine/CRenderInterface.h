#pragma once

#include "engine/CConvertInterface.h"

#include <cstdint>

namespace VESDKManager {

// The editor's play position and preview playback. Times are microseconds.
class CRenderInterface
{
public:
    // The one renderer of the process, created on first use, never destroyed.
    static CRenderInterface *getInstance();

    // Starts playback from the current position: composes frames, reports them
    // (kMsgNewFrame) and plays the sound. 0 also when it already plays; -1 while
    // an export runs (both would drive the same track lists).
    virtual int StartRender() = 0;
    // Starts it paused: it draws the frame at the play position and waits.
    virtual int StartPaused() = 0;
    virtual int OnTick() = 0;
    virtual int Pause() = 0;
    // Continues a paused playback; starts it when it is not running.
    virtual int Resume() = 0;
    // Moves the play position (a negative time becomes 0); a paused playback
    // stays paused and shows the frame at the new position.
    virtual int Seek(int64_t time) = 0;
    // Ends playback: the loops are stopped and joined before anything is freed.
    virtual void Stop() = 0;
    virtual void FlushDuration() = 0;
    virtual int64_t getDuration() = 0;
    virtual int64_t getCurrentTime() = 0;
    // A copy of the current frame (valid until the next call) or null when there
    // is none; width and height are written only with a frame.
    virtual uint8_t *GetVideoData(int *width, int *height) = 0;
    virtual bool isPaused() = 0;
    virtual bool isPlaying() = 0;
    virtual void froceUpdateRender() = 0;
    // Runs on the playback threads: hand the reports over to the GUI thread.
    virtual void setMsgCallBack(EngineMsgCallBack callback) = 0;

protected:
    ~CRenderInterface() = default;
};

} // namespace VESDKManager
