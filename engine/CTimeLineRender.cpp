/*
 * Runs the timeline preview as a single shared renderer that plays the tracks in real time. start
 * prepares the buffers and audio, then launches two threads: ClockLoop applies seeks, feeds audio
 * and moves the play position on at the pace of a millisecond tick, and FrameLoop composes a frame
 * whenever updateRequest is raised. seekLock guards the hand-off of seeks to the clock loop.
 * frameLock and shownLock guard the composed picture, which GetVideoData copies out. Stop raises
 * abort, joins both threads and then frees what start made, so it must not run on either loop's
 * thread.
 */
#include "engine/CTimeLineRender.h"

#include "engine/AudioRender.h"
#include "engine/AudioRenderOutput.h"
#include "engine/EngineUtils.h"

#include <QtGlobal>

#include <cstring>

namespace VESDKManager {

namespace {

// Set once by getInstance, so duration refreshes can reach the renderer without a reference to it.
CTimeLineRender *g_renderer = nullptr;

// Returns 0 while no renderer exists yet, so refreshes requested before getInstance do nothing.
int refreshPreviewDuration()
{
    return g_renderer ? g_renderer->FlushDurationTime() : 0;
}

} // namespace

CRenderInterface *CRenderInterface::getInstance()
{
    // The lambda runs once, on the first call, and C++ makes that first initialisation
    // thread-safe; every later call returns the same renderer, which is never deleted here.
    static CTimeLineRender *renderer = [] {
        CTimeLineRender *created = new CTimeLineRender;
        g_renderer = created;
        // Items and track lists refresh the preview's duration when times change.
        SetDurationRefreshFunction(&refreshPreviewDuration);
        return created;
    }();
    return renderer;
}

CTimeLineRender::CTimeLineRender()
{
    abort = 0;
    mode = 0;
    dstData = VDstDataPreviewFormat();
}

CTimeLineRender::~CTimeLineRender()
{
    Stop();
    delete[] frameCopy;
    delete[] shownFrame;
}

int64_t CTimeLineRender::clockSleepForLead(int64_t lead)
{
    if (lead > 500999)
        return -1;
    if (lead >= 1000)
        return lead / 1000;
    return 0;
}

void CTimeLineRender::setTickSource(TickSource source)
{
    m_tickSource = source;
}

void CTimeLineRender::report(int code, int value)
{
    if (EngineMsgCallBack callback = msgCallBack)
        callback(code, value);
}

int CTimeLineRender::StartRender()
{
    return start(false);
}

int CTimeLineRender::StartPaused()
{
    if (playing)
        return Pause();
    return start(true);
}

int CTimeLineRender::start(bool pausedAtStart)
{
    if (playing)
        return 0;
    // The export and the preview would both seek and step the same decoders.
    if (!claimTracks()) {
        qWarning("Preview refused: an export is running");
        return -1;
    }
    // Taken before Init so that the play position survives Init and, on the failure path, UnInit.
    const int64_t position = curTime;
    Init();
    if (!videoBuffer) {
        qWarning("Preview refused: no frame of this size can be composed");
        UnInit();
        releaseTracks();
        curTime = position;
        return -1;
    }
    {
        // Both buffers are replaced under both locks, in the order FrameLoop and Stop also take
        // them, so neither a reader nor the frame loop sees a freed buffer. They are zero-filled
        // so a read before the first composition returns a blank frame.
        MyClsLockGuard guard(frameLock);
        MyClsLockGuard shown(shownLock);
        delete[] frameCopy;
        frameCopy = new uint8_t[size_t(videoSize)]();
        delete[] shownFrame;
        shownFrame = new uint8_t[size_t(videoSize)]();
    }
    {
        // The clock loop's first step seeks every track to the play position.
        MyClsLockGuard guard(seekLock);
        seekTarget = position;
        curTime = position;
    }
    audioRender = new AudioRender;
    audioRender->AudioRenderInit(dstData.Channels, dstData.BitsPerSample, dstData.SampleRate);
    audioRender->Start();
    // The sink is started and then paused so that a paused start already has audio ready for
    // Resume.
    if (pausedAtStart)
        audioRender->Pause();
    m_audioOutput = new AudioRenderOutput(audioRender, dstData.Channels, dstData.BitsPerSample,
                                          dstData.SampleRate);
    m_audioOutput->begin();

    // Every flag is reset before the threads are created, so both loops start from a known state.
    abort = 0;
    paused = pausedAtStart;
    m_endReported = false;
    m_playedFrames = 0;
    updateRequest = false;
    clockLoopEnded = false;
    frameLoopEnded = false;
    playing = true;
    m_clockThread = std::thread(&CTimeLineRender::ClockLoop, this);
    m_frameThread = std::thread(&CTimeLineRender::FrameLoop, this);
    return 0;
}

int CTimeLineRender::OnTick()
{
    return 0;
}

int CTimeLineRender::Pause()
{
    if (audioRender)
        audioRender->Pause();
    paused = true;
    return 0;
}

int CTimeLineRender::Resume()
{
    if (!playing)
        return StartRender();
    if (audioRender)
        audioRender->Resume();
    paused = false;
    return 0;
}

int CTimeLineRender::Seek(int64_t time)
{
    // A negative time is clamped to 0.
    if (time < 0)
        time = 0;
    {
        MyClsLockGuard guard(seekLock);
        if (audioRender) {
            // Sound from before the seek must not go on playing.
            audioRender->PlayMute();
            // A paused preview keeps its queued audio; only a playing one drops it.
            if (!paused)
                audioRender->Reset();
        }
        // Only recorded here: the clock loop performs the actual seek on its own thread.
        seekTarget = time;
        curTime = time;
        m_endReported = false;
    }
    return 0;
}

void CTimeLineRender::Stop()
{
    // abort is raised first so both loops leave at their next check. The callback is cleared
    // before the join so that no message is reported once Stop has begun.
    abort = 1;
    msgCallBack = nullptr;
    // The loops are joined without holding any lock they take, so they can always
    // finish the step they are in.
    if (m_clockThread.joinable())
        m_clockThread.join();
    if (m_frameThread.joinable())
        m_frameThread.join();
    clockLoopEnded = true;
    frameLoopEnded = true;
    if (m_audioOutput) {
        m_audioOutput->stop();
        delete m_audioOutput;
        m_audioOutput = nullptr;
    }
    if (audioRender) {
        audioRender->Reset();
        delete audioRender;
        audioRender = nullptr;
    }
    {
        MyClsLockGuard guard(frameLock);
        // While an export drives the track lists, they are left to it.
        if (!tracksHolder() || holdsTracks())
            UnInit();
        else
            releaseBuffers();
        MyClsLockGuard shown(shownLock);
        delete[] frameCopy;
        frameCopy = nullptr;
        delete[] shownFrame;
        shownFrame = nullptr;
    }
    releaseTracks();
    {
        // A seek requested after the loops ended is dropped, so a later start begins from curTime
        // alone.
        MyClsLockGuard guard(seekLock);
        seekTarget = -1;
    }
    playing = false;
}

void CTimeLineRender::setMsgCallBack(EngineMsgCallBack callback)
{
    msgCallBack = callback;
}

void CTimeLineRender::FlushDuration()
{
    FlushDurationTime();
}

int64_t CTimeLineRender::getDuration()
{
    return duration;
}

int64_t CTimeLineRender::getCurrentTime()
{
    return curTime;
}

bool CTimeLineRender::isPaused()
{
    return paused;
}

bool CTimeLineRender::isPlaying()
{
    return playing;
}

uint8_t *CTimeLineRender::GetVideoData(int *width, int *height)
{
    bool ready = false;
    {
        MyClsLockGuard guard(shownLock);
        // Both buffers exist only between start and Stop; outside that window, null is returned
        // and the out-parameters are left untouched. The returned pointer is overwritten by the
        // next call and freed by Stop.
        if (shownFrame && frameCopy) {
            std::memcpy(frameCopy, shownFrame, size_t(videoSize));
            ready = true;
        }
    }
    if (!ready)
        return nullptr;
    if (width)
        *width = dstData.Width;
    if (height)
        *height = dstData.Height;
    return frameCopy;
}

void CTimeLineRender::froceUpdateRender()
{
    updateRequest = true;
}

void CTimeLineRender::ClockLoop()
{
    // The tick source is read once, so a change takes effect only at the next start. anchor is the
    // tick at which position 0 would have played, because curTime is in microseconds and the tick
    // in milliseconds.
    const TickSource source = m_tickSource;
    const TickSource now = source ? source : &GetTickCount;
    int64_t anchor = now() - curTime / 1000;
    while (abort != 1) {
        // Seeks come first, so a paused preview still follows the play position.
        int64_t seek = -1;
        {
            MyClsLockGuard guard(seekLock);
            seek = seekTarget;
            seekTarget = -1;
        }
        if (abort == 1)
            break;
        if (seek >= 0) {
            ProcessSeek(seek);
            {
                MyClsLockGuard guard(seekLock);
                // A seek that arrived while ProcessSeek ran stays in seekTarget for the next pass;
                // curTime is set to that newer target meanwhile.
                if (seekTarget >= 0)
                    curTime = seekTarget;
            }
            updateRequest = true;
            anchor = now() - curTime / 1000;
            continue;
        }
        if (paused) {
            MySleep(1);
            // Re-anchoring on every paused pass means Resume continues from the current position
            // instead of jumping forward by the time spent paused.
            anchor = now() - curTime / 1000;
            continue;
        }
        // A position equal to duration still plays one more frame. The end is reported only once
        // until Seek or start clears m_endReported.
        if (curTime > duration) {
            if (!m_endReported.exchange(true))
                report(kMsgEnd, 0);
            MySleep(10);
            anchor = now() - curTime / 1000;
            continue;
        }
        updateRequest = true;
        ProcessAudio(dstData.AudioBytesPerFrame);
        if (audioRender)
            audioRender->PlayWave(audioBuffer, int(frameIndex), dstData.AudioBytesPerFrame);
        NextTime();
        ++m_playedFrames;
        // Example: after 40 played ms the position is 80000 µs, so lead = 80000 − 40×1000 = 40000
        // and the loop sleeps 40 ms. A lead of 600000 re-anchors instead of sleeping, and a
        // negative lead sleeps 0.
        const int64_t lead = curTime - (now() - anchor) * 1000;
        const int64_t sleep = clockSleepForLead(lead);
        if (sleep < 0) {
            anchor = now() - curTime / 1000;
            continue;
        }
        // Sleep in short steps so that Stop, Pause and seeks take effect at once.
        const int64_t wakeAt = now() + sleep;
        while (abort != 1 && !paused && now() < wakeAt) {
            {
                MyClsLockGuard guard(seekLock);
                if (seekTarget >= 0)
                    break;
            }
            MySleep(1);
        }
    }
    clockLoopEnded = true;
}

void CTimeLineRender::FrameLoop()
{
    while (abort != 1) {
        // exchange folds any number of requests into one composition.
        if (updateRequest.exchange(false)) {
            {
                MyClsLockGuard guard(frameLock);
                if (abort != 1) {
                    ProcessFrame();
                    MyClsLockGuard shown(shownLock);
                    if (shownFrame && videoBuffer)
                        std::memcpy(shownFrame, videoBuffer, size_t(videoSize));
                }
            }
            if (abort == 1)
                break;
            // Reported after both locks are released, so a callback that calls GetVideoData does
            // not wait on a lock this thread still holds.
            report(kMsgNewFrame, 0);
        } else {
            MySleep(1);
        }
    }
    frameLoopEnded = true;
}

} // namespace VESDKManager
