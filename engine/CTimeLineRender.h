#pragma once

#include "engine/CRenderInterface.h"
#include "engine/CTimeLineBase.h"
#include "engine/MyClsLock.h"

#include <atomic>
#include <thread>

namespace VESDKManager {

class AudioRender;
class AudioRenderOutput;

// The preview: owns the play position and, while playing, runs a clock loop
// (real-time pacing, audio, seeks) and a frame loop (composes and reports frames)
// on threads of their own.
class CTimeLineRender : public CTimeLineBase, public CRenderInterface
{
public:
    CTimeLineRender();
    ~CTimeLineRender() override;

    int StartRender() override;
    int StartPaused() override;
    int OnTick() override;
    int Pause() override;
    int Resume() override;
    int Seek(int64_t time) override;
    void Stop() override;
    void setMsgCallBack(EngineMsgCallBack callback) override;
    void FlushDuration() override;
    int64_t getDuration() override;
    int64_t getCurrentTime() override;
    bool isPaused() override;
    bool isPlaying() override;
    uint8_t *GetVideoData(int *width, int *height) override;
    void froceUpdateRender() override;

    // How the clock loop paces itself for a lead (microseconds ahead of real
    // time): -1 re-anchors the clock, otherwise the milliseconds to sleep.
    static int64_t clockSleepForLead(int64_t lead);

    // The sink's output while playing, else null (for tests and diagnostics).
    AudioRenderOutput *audioOutput() { return m_audioOutput; }

    // The millisecond clock that playback keeps pace with: GetTickCount unless
    // another is set (null sets it back). Taken when playback starts.
    using TickSource = int64_t (*)();
    void setTickSource(TickSource source);
    // Frames played since playback started: each moved the play position on
    // by one frame and handed that frame's sound to the sink.
    int64_t playedFrames() const { return m_playedFrames; }

private:
    int start(bool pausedAtStart);
    void ClockLoop();
    void FrameLoop();
    void report(int code, int value);

    AudioRender *audioRender = nullptr;
    std::atomic<EngineMsgCallBack> msgCallBack{nullptr};
    std::atomic<bool> paused{false};
    std::atomic<bool> playing{false};
    MyClsLock seekLock;
    int64_t seekTarget = -1;
    uint8_t *frameCopy = nullptr;
    MyClsLock frameLock;
    // The last frame composed, copied out of the working buffer as each one
    // ends: a reader takes it without waiting for the next composition.
    uint8_t *shownFrame = nullptr;
    MyClsLock shownLock;
    std::atomic<bool> updateRequest{false};
    std::atomic<bool> frameLoopEnded{true};
    std::atomic<bool> clockLoopEnded{true};

    std::thread m_clockThread;
    std::thread m_frameThread;
    AudioRenderOutput *m_audioOutput = nullptr;
    // Whether the end of the timeline has been reported since the last seek.
    std::atomic<bool> m_endReported{false};
    std::atomic<TickSource> m_tickSource{nullptr};
    std::atomic<int64_t> m_playedFrames{0};
};

} // namespace VESDKManager
