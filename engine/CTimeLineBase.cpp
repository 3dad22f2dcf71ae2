/*
 * Drives the timeline that the preview and the export share. Init takes the output size from the
 * main video item and allocates the frame and audio buffers. ProcessAudio, ProcessFrame,
 * ProcessFramePlanes, ProcessSeek, NextTime and FlushDurationTime each walk the media manager's
 * track lists under the manager's lock, readying a list with Init on first use. The audio and
 * picture calls compose at curTime, NextTime steps every list and the clock by one frame, and
 * ProcessSeek moves them to any time. A process-wide atomic records which engine holds the track
 * lists; claimTracks lets only one engine at a time hold them.
 */
#include "engine/CTimeLineBase.h"

#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CVideoItemInterface.h"
#include "engine/YuvFrame.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace VESDKManager {

namespace {

// Null while no engine holds the track lists; it changes only by compare-and-swap, so two engines
// racing to claim cannot both win.
std::atomic<CTimeLineBase *> g_tracksHolder{nullptr};

} // namespace

CTimeLineBase::CTimeLineBase() = default;

CTimeLineBase::~CTimeLineBase()
{
    // Clearing the claim here keeps the holder from pointing at a destroyed engine; the track
    // lists themselves are not uninitialised by the destructor.
    releaseTracks();
    delete[] videoBuffer;
    delete[] audioBuffer;
}

void CTimeLineBase::timelineFrameSize(int *width, int *height)
{
    // Falls back to 1920 x 1080 without a main item or a video stream, and per side below 2
    // pixels: a 0 x 720 picture gives 1920 x 720.
    int w = 1920;
    int h = 1080;
    CVideoItemInterface *main = CMediaManagerInterface::getInstance()->getMainVideoItem();
    if (main) {
        const MyUtilsDecoder::VACoderINFO *info = main->getMediaInfo();
        if (info && info->bVideoStream != 0) {
            w = info->Width < 2 ? 1920 : info->Width;
            h = info->Height < 2 ? 1080 : info->Height;
        }
    }
    *width = w;
    *height = h;
}

CTimeLineBase *CTimeLineBase::tracksHolder()
{
    return g_tracksHolder.load();
}

bool CTimeLineBase::claimTracks()
{
    CTimeLineBase *expected = nullptr;
    // On a failed exchange, expected receives the current holder, so a second claim by the same
    // engine still returns true.
    return g_tracksHolder.compare_exchange_strong(expected, this) || expected == this;
}

void CTimeLineBase::releaseTracks()
{
    CTimeLineBase *expected = this;
    // Only clears the slot when this engine is the holder, so a release from an engine that never
    // claimed leaves another's claim alone.
    g_tracksHolder.compare_exchange_strong(expected, nullptr);
}

void CTimeLineBase::releaseBuffers()
{
    delete[] videoBuffer;
    delete[] audioBuffer;
    videoBuffer = nullptr;
    audioBuffer = nullptr;
}

void CTimeLineBase::Init()
{
    // Frees buffers from any earlier Init and resets every list, so Init may be called again.
    UnInit();
    curTime = 0;
    frameIndex = 0;
    timelineFrameSize(&dstData.Width, &dstData.Height);
    const int64_t frame = VDstDataFrameBytes(dstData.Width, dstData.Height);
    // A negative byte count means a side past kMaxFrameSide; the buffers stay null, so
    // ProcessFrame and ProcessAudio then return at once.
    if (frame < 0) {
        qWarning("The frame size %d x %d is larger than the engine composes (%d a side)",
                 dstData.Width, dstData.Height, kMaxFrameSide);
        videoSize = 0;
        audioSize = 0;
        return;
    }
    videoSize = int32_t(frame);
    // One sample frame more than a frame's share: the export hands some frames one
    // extra sample so that the sound keeps in step with the pictures.
    audioSize = dstData.AudioBytesPerFrame > 0
                    ? dstData.AudioBytesPerFrame + dstData.Channels * dstData.BitsPerSample / 8
                    : 0;
    // Zero-filled; with 2 channels of 16 bits audioSize is AudioBytesPerFrame plus 4, and no audio
    // buffer exists when that figure is not positive.
    videoBuffer = new uint8_t[size_t(videoSize)]();
    audioBuffer = audioSize > 0 ? new uint8_t[size_t(audioSize)]() : nullptr;
    FlushDurationTime();
}

void CTimeLineBase::UnInit()
{
    releaseBuffers();
    CMediaManagerInterface *manager = CMediaManagerInterface::getInstance();
    CMediaManagerLock lock(manager);
    for (CItemlistInterface *list : *manager->getTimeLineList())
        list->UnInit();
}

void CTimeLineBase::ProcessAudio(int bytes)
{
    if (!audioBuffer)
        return;
    // Clamps into 0..audioSize, so a negative request clears nothing and a larger one is cut to
    // the buffer; the lists are handed only the cleared bytes.
    bytes = std::max(0, std::min(bytes, audioSize));
    std::memset(audioBuffer, 0, size_t(bytes));
    CMediaManagerInterface *manager = CMediaManagerInterface::getInstance();
    CMediaManagerLock lock(manager);
    for (CItemlistInterface *list : *manager->getTimeLineList()) {
        if (list->isListDisabled())
            continue;
        if (!list->isInited())
            list->Init(&dstData, mode);
        list->GetAudioBuffer(audioBuffer, bytes);
    }
}

template <typename Draw> bool CTimeLineBase::drawLists(Draw draw)
{
    // The manager's lock keeps the walk safe from lists being added or
    // removed on the editor's thread; the lists take their own locks inside.
    CMediaManagerInterface *manager = CMediaManagerInterface::getInstance();
    CMediaManagerLock lock(manager);
    for (CItemlistInterface *list : *manager->getTimeLineList()) {
        if (!list->isListDisabled()) {
            if (!list->isInited())
                list->Init(&dstData, mode);
            // A false from draw ends the walk at once; later lists are neither readied nor drawn.
            if (!draw(list))
                return false;
        } else if (list->isInited()) {
            // A disabled list still initialised is uninitialised here, so it holds nothing while
            // switched off.
            list->UnInit();
        }
    }
    return true;
}

void CTimeLineBase::ProcessFrame()
{
    if (!videoBuffer)
        return;
    // The buffer holds the last frame until the first item either covers it with
    // a whole picture or has it cleared: 8 MB a 1080p frame, written once.
    bool stale = true;
    // Every list sees the same stale flag, so a later list knows whether an earlier one already
    // covered or cleared the buffer.
    drawLists([&](CItemlistInterface *list) {
        list->GetVideoBufferOnStale(videoBuffer, &stale);
        return true;
    });
    if (stale)
        std::memset(videoBuffer, 0, size_t(videoSize));
}

bool CTimeLineBase::ProcessFramePlanes(YuvFrame &frame)
{
    bool stale = true;
    if (!drawLists(
            [&](CItemlistInterface *list) { return list->GetVideoPlanesOnStale(frame, &stale); }))
        return false;
    if (stale)
        frame.fillBlack();
    return true;
}

void CTimeLineBase::ProcessSeek(int64_t time)
{
    CMediaManagerInterface *manager = CMediaManagerInterface::getInstance();
    CMediaManagerLock lock(manager);
    for (CItemlistInterface *list : *manager->getTimeLineList()) {
        if (list->isListDisabled())
            continue;
        if (!list->isInited())
            list->Init(&dstData, mode);
        list->Seek(time);
    }
    curTime = time;
    if (dstData.FrameRateDen > 0) {
        // time is in microseconds and the product is taken in double to avoid overflow: at
        // 30000/1001 fps, time 1000000 gives 30000000000 / 1001000000 = 29.97, truncated to frame
        // 29.
        frameIndex = int64_t(double(int64_t(dstData.FrameRateNum) * time) /
                             double(int64_t(dstData.FrameRateDen) * 1000000));
    } else {
        frameIndex = 0;
    }
}

int CTimeLineBase::NextTime()
{
    CMediaManagerInterface *manager = CMediaManagerInterface::getInstance();
    CMediaManagerLock lock(manager);
    // Read once so every list steps from the same time.
    const int64_t now = curTime;
    for (CItemlistInterface *list : *manager->getTimeLineList()) {
        // Disabled lists are not readied but still receive NextTime.
        if (!list->isListDisabled() && !list->isInited())
            list->Init(&dstData, mode);
        list->NextTime(now);
    }
    frameIndex += 1;
    // The clock is derived from the frame count by VDstDataFrameTime instead of adding a frame's
    // length to the previous time.
    curTime = VDstDataFrameTime(dstData, frameIndex);
    return 0;
}

void CTimeLineBase::Abort()
{
    abort = 1;
}

int CTimeLineBase::FlushDurationTime()
{
    CMediaManagerInterface *manager = CMediaManagerInterface::getInstance();
    CMediaManagerLock lock(manager);
    // Starts at 1 so the duration is never zero; the export's progress report divides by it.
    int64_t end = 1;
    for (CItemlistInterface *list : *manager->getTimeLineList()) {
        if (list->isListDisabled())
            continue;
        list->updateMaxTime();
        end = std::max(end, list->getMaxTime());
    }
    // A long main item sets the length even when it is trimmed on the timeline,
    // but items placed beyond its end are never cut off.
    CVideoItemInterface *main = manager->getMainVideoItem();
    if (main) {
        const MyUtilsDecoder::VACoderINFO *info = main->getMediaInfo();
        if (info && info->Duration >= 1000001)
            end = std::max(end, info->Duration);
    }
    duration = end;
    return 0;
}

} // namespace VESDKManager
