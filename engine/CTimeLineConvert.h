#pragma once

#include "engine/CConvertInterface.h"
#include "engine/CTimeLineBase.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace MyUtilsEncoder {
class VideoEncoderInterface;
}

namespace VESDKManager {

// The export: composes the timeline frame by frame on one worker thread and
// hands pictures and sound to the encoder of the codec library.
class CTimeLineConvert : public CTimeLineBase, public CConvertInterface
{
public:
    CTimeLineConvert();
    ~CTimeLineConvert() override;

    int convert(ConvertOpts *options) override;
    int lastRefusal() override { return m_refusal; }
    std::string lastFailure() override;
    void Stop() override;
    void StopAndWait() override;
    void setMsgCallBack(EngineMsgCallBack callback) override;
    EngineMsgCallBack getMsgCallBack() override;

    // True from a successful convert until the worker has made its last report.
    bool isRunning() const { return m_running; }

    // PCM bytes of frame `index`: the sample frames from its own start to the next
    // frame's start, so that the sound never drifts from the pictures.
    static int32_t audioBytesOfFrame(const VDstData &format, int64_t index);

    // Frames whose items all draw into 4:2:0 planes (a video that fills the
    // frame as it is stored, subtitles) skip the two conversions through
    // 32-bit pixels; off, every frame goes through them. On by default.
    void setComposeInPlanes(bool allowed) { m_planesAllowed = allowed; }

private:
    // Copies the options, sets up the output format and opens the encoder;
    // on failure the refusal says why.
    bool convert_init(const ConvertOpts &options);
    int refuse(ConvertRefusal reason);
    void ThreadEntry();
    // Composes the current frame and hands it to the encoder; false when the
    // encoder refuses it.
    bool writePicture();
    void report(int code, int value);
    // Keeps the encoder's reason for a refusal or a failure ("" clears it).
    void setFailure(const std::string &reason);

    std::atomic<EngineMsgCallBack> m_msgCallBack{nullptr};
    ConvertOpts m_options;
    MyUtilsEncoder::VideoEncoderInterface *m_encoder = nullptr;
    std::thread m_worker;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_refusal{kRefusedNothing};
    std::atomic<bool> m_planesAllowed{true};
    // Set on the worker, read on the window's thread.
    std::mutex m_failureLock;
    std::string m_failure;
};

} // namespace VESDKManager
