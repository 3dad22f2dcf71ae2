/*
 * Runs an export. convert checks the options, claims the track lists, opens the encoder through
 * convert_init, sizes the buffers with Init and starts ThreadEntry on a worker thread. The worker
 * loops frame by frame, mixing that frame's share of sound and composing its picture in planes
 * where it can, otherwise in 32-bit pixels, then steps the clock and reports progress. At the end
 * it finishes and frees the encoder, uninitialises the timeline, releases the tracks, deletes the
 * file when stopped or failed, and reports the outcome. m_running and m_refusal are atomics read
 * from other threads; the failure text is kept under a mutex.
 */
#include "engine/CTimeLineConvert.h"

#include "codec/MyEncoder.h"
#include "codec/MyEncoderLoader.h"
#include "engine/CCodecLog.h"
#include "engine/YuvFrame.h"

#include <QtGlobal>

#include <cstdio>

namespace VESDKManager {

CConvertInterface *CConvertInterface::getInstance()
{
    // Made on first call and never deleted; every caller shares this one converter.
    static CTimeLineConvert *converter = new CTimeLineConvert;
    return converter;
}

CTimeLineConvert::CTimeLineConvert()
{
    abort = 0;
    // The mode every list's Init receives from this engine's walks.
    mode = 1;
}

CTimeLineConvert::~CTimeLineConvert()
{
    // With abort set the worker's loop ends after its current frame, so the join does not wait for
    // the whole export.
    abort = 1;
    if (m_worker.joinable())
        m_worker.join();
}

int32_t CTimeLineConvert::audioBytesOfFrame(const VDstData &format, int64_t index)
{
    if (format.FrameRateNum <= 0 || format.FrameRateDen <= 0 || format.SampleRate <= 0)
        return 0;
    const int64_t perSecond = int64_t(format.SampleRate) * format.FrameRateDen;
    // Frame boundaries are cut in sample frames by integer division, so consecutive frames add up
    // exactly: at 48000 Hz and 30000/1001 fps, perSecond is 48048000, frame 0 spans 0..1601 and
    // frame 1 1601..3203, so 16-bit stereo gives 6404 then 6408 bytes.
    const int64_t from = index * perSecond / format.FrameRateNum;
    const int64_t to = (index + 1) * perSecond / format.FrameRateNum;
    return int32_t((to - from) * format.Channels * format.BitsPerSample / 8);
}

void CTimeLineConvert::setMsgCallBack(EngineMsgCallBack callback)
{
    m_msgCallBack = callback;
}

EngineMsgCallBack CTimeLineConvert::getMsgCallBack()
{
    return m_msgCallBack;
}

void CTimeLineConvert::Stop()
{
    abort = 1;
}

void CTimeLineConvert::StopAndWait()
{
    abort = 1;
    if (m_worker.joinable())
        m_worker.join();
}

std::string CTimeLineConvert::lastFailure()
{
    const std::lock_guard<std::mutex> lock(m_failureLock);
    return m_failure;
}

void CTimeLineConvert::setFailure(const std::string &reason)
{
    const std::lock_guard<std::mutex> lock(m_failureLock);
    m_failure = reason;
}

void CTimeLineConvert::report(int code, int value)
{
    // The atomic is loaded once, so a concurrent setMsgCallBack cannot null it between the test
    // and the call.
    if (EngineMsgCallBack callback = getMsgCallBack())
        callback(code, value);
}

int CTimeLineConvert::convert(ConvertOpts *options)
{
    if (!options) {
        qWarning("Export refused: no export options");
        return refuse(kRefusedOptions);
    }
    // One export at a time: a second one would share the timeline engine.
    if (m_running) {
        qWarning("Export of %s refused: an export is still running", options->OutFileName.c_str());
        return refuse(kRefusedBusy);
    }
    // After its last report the worker may still be returning; joining before m_worker is
    // reassigned avoids overwriting a joinable std::thread, which would call std::terminate.
    if (m_worker.joinable())
        m_worker.join();
    setFailure(std::string());
    const char *unusable = nullptr;
    if (options->OutFileName.empty())
        unusable = "no output file name";
    else if (options->FrameRateNum <= 0 || options->FrameRateDen <= 0)
        unusable = "the frame rate is not positive";
    else if (!options->AudioDisable &&
             (options->SampleRate <= 0 || options->Channels <= 0 || options->BitsPerSample != 16))
        unusable = "the sound format is not 16-bit PCM with a rate and channels";
    int width = 0;
    int height = 0;
    timelineFrameSize(&width, &height);
    // Checked only once the other options pass, so the logged reason is the first problem found.
    if (!unusable && VDstDataFrameBytes(width, height) < 0)
        unusable = "the frame size is larger than the engine composes";
    if (unusable) {
        qWarning("Export of %s refused: %s", options->OutFileName.c_str(), unusable);
        return refuse(kRefusedOptions);
    }
    // The preview and the export would both seek and step the same decoders.
    if (!claimTracks()) {
        qWarning("Export of %s refused: the preview is playing", options->OutFileName.c_str());
        return refuse(kRefusedPreviewPlaying);
    }

    FlushDurationTime();
    if (!convert_init(*options)) {
        // The tracks are given back when the encoder fails, so the preview can take them again.
        releaseTracks();
        return -1;
    }
    // Must follow convert_init: the audio buffer's size comes from the AudioBytesPerFrame that
    // convert_init sets in dstData.
    Init();
    abort = 0;
    m_refusal = kRefusedNothing;
    m_running = true;
    // m_running is already true when the thread starts, so another convert is refused at once.
    m_worker = std::thread(&CTimeLineConvert::ThreadEntry, this);
    return 0;
}

bool CTimeLineConvert::convert_init(const ConvertOpts &options)
{
    m_options = options;
    dstData.Channels = options.Channels;
    dstData.BitsPerSample = options.BitsPerSample;
    dstData.SampleRate = options.SampleRate;
    dstData.FrameRateDen = options.FrameRateDen;
    dstData.FrameRateNum = options.FrameRateNum;
    // The timeline and the encoder share one frame size: the one the timeline
    // composes in (from the main video item), so no frame is cut or overrun.
    timelineFrameSize(&dstData.Width, &dstData.Height);
    dstData.AudioBytesPerFrame = VDstDataAudioBytesPerFrame(dstData);

    MyUtilsEncoder::VEncoderParam param;
    param.OutFileName = options.OutFileName;
    param.FormatName = options.FormatName;
    param.VideoDisable = options.VideoDisable;
    param.VideoCodec = options.VideoCodec;
    param.VideoBitRate = options.VideoBitRate;
    param.Width = dstData.Width;
    param.Height = dstData.Height;
    param.FrameRateDen = options.FrameRateDen;
    param.FrameRateNum = options.FrameRateNum;
    param.AudioDisable = options.AudioDisable;
    param.AudioCodec = options.AudioCodec;
    param.Channels = options.Channels;
    param.AudioBitRate = options.AudioBitRate;
    param.SampleRate = options.SampleRate;

    CCodecLog::install();
    m_encoder = MyUtilsEncoder::VideoEncoderInterface::newInstance();
    if (!m_encoder) {
        qWarning("Export of %s refused: the codec library is missing (%s)",
                 options.OutFileName.c_str(), MyEncoderLoader::errorText().c_str());
        refuse(kRefusedNoCodecLibrary);
        return false;
    }
    m_encoder->SetMultiThread(1);
    m_encoder->SetHardwareEncode(0);
    // The result is dropped before Open, so the reason taken after a failed Open concerns this
    // Open alone.
    CCodecLog::takeEncoderFailure();
    if (!m_encoder->Open(&param)) {
        // The codec library has logged why.
        setFailure(CCodecLog::takeEncoderFailure());
        qWarning("Export of %s refused: the encoder did not open", options.OutFileName.c_str());
        MyUtilsEncoder::VideoEncoderInterface::delInstance(m_encoder);
        m_encoder = nullptr;
        refuse(kRefusedEncoder);
        return false;
    }
    return true;
}

int CTimeLineConvert::refuse(ConvertRefusal reason)
{
    m_refusal = reason;
    return -1;
}

bool CTimeLineConvert::writePicture()
{
    if (m_planesAllowed) {
        YuvFrame frame;
        // The encoder's planes: 4:2:0 drops an odd last column or row.
        frame.width = dstData.Width & ~1;
        frame.height = dstData.Height & ~1;
        // When the encoder offers no planes or an item needs 32-bit pixels, the frame is composed
        // again whole by ProcessFrame, so half-drawn planes are never written.
        if (m_encoder->VideoPlanes(frame.planes, frame.strides) && ProcessFramePlanes(frame))
            return m_encoder->WriteVideoPlanes() == 0;
    }
    ProcessFrame();
    return m_encoder->WriteVideo(videoBuffer) == 0;
}

void CTimeLineConvert::ThreadEntry()
{
    CCodecLog::takeEncoderFailure();
    const char *failure = nullptr;
    // Ends at the duration, on Stop or abort, or after the first frame the encoder refuses.
    while (curTime < duration && abort != 1 && !failure) {
        if (!m_options.AudioDisable) {
            const int bytes = audioBytesOfFrame(dstData, frameIndex);
            ProcessAudio(bytes);
            if (m_encoder->WriteAudio(audioBuffer, bytes) != 0)
                failure = "the encoder did not take the sound";
        }
        if (!m_options.VideoDisable && !failure) {
            if (!writePicture())
                failure = "the encoder did not take the picture";
        }
        if (failure) {
            qWarning("Export of %s failed at frame %lld: %s", m_options.OutFileName.c_str(),
                     static_cast<long long>(frameIndex.load()), failure);
        }
        // The clock steps even after a failure; progress is in ten-thousandths, so 15 s of 60 s
        // reports 2500.
        NextTime();
        if (!failure)
            report(kMsgProgress, int(curTime * 10000 / duration));
    }
    // The clock falling short without a failure means the loop ended through abort.
    const bool stopped = !failure && curTime < duration;
    // Finish runs on every path; its failure counts only when nothing failed earlier.
    if (m_encoder->Finish() != 0 && !failure) {
        failure = "the encoder could not finish the file";
        qWarning("Export of %s failed: %s", m_options.OutFileName.c_str(), failure);
    }
    MyUtilsEncoder::VideoEncoderInterface::delInstance(m_encoder);
    m_encoder = nullptr;
    UnInit();
    // The tracks are released before the final report, so the preview may claim them as soon as
    // the export is reported done.
    releaseTracks();

    if (failure)
        setFailure(CCodecLog::takeEncoderFailure());
    int outcome = kConvertSucceeded;
    if (failure || stopped) {
        // A file cut short or broken is no export: it must not look like one.
        std::remove(m_options.OutFileName.c_str());
        outcome = failure ? kConvertFailed : kConvertStopped;
    }
    if (stopped)
        qInfo("Export of %s stopped; the partial file is removed", m_options.OutFileName.c_str());
    // Cleared before the final report, so the callback may start a new export; that convert joins
    // this worker first.
    m_running = false;
    report(kMsgFinished, outcome);
}

} // namespace VESDKManager
