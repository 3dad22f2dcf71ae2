#pragma once

#include <cstdint>
#include <string>

namespace VESDKManager {

// What an export writes. Strings are UTF-8; bit rates are bits per second.
struct ConvertOpts
{
    std::string OutFileName;
    std::string FormatName;
    std::string Reserved1;
    std::string VideoCodec;
    int32_t Reserved2 = 0;
    int32_t VideoBitRate = 0;
    int32_t Reserved3 = 0;
    int32_t FrameRateDen = 1; // a frame lasts FrameRateDen / FrameRateNum seconds
    int32_t FrameRateNum = 10;
    int32_t Width = 1920;
    int32_t Height = 1080;
    int32_t VideoDisable = 0;
    std::string AudioCodec;
    std::string Reserved4;
    int32_t Reserved5 = 0;
    int32_t AudioBitRate = 0;
    int32_t Reserved6 = 0;
    int32_t SampleRate = 48000;
    int32_t Channels = 2;
    int32_t BitsPerSample = 16;
    int32_t AudioDisable = 0;
};

// Message callback codes of the export and the preview; the value's meaning
// depends on the code.
enum EngineMessage {
    kMsgFinished = 1, // export ended; value: one of ConvertOutcome
    kMsgProgress = 2, // export progress, 0..10000 (a last step may exceed it slightly)
    kMsgNewFrame = 3, // preview: a new frame is ready; value 0
    kMsgEnd = 4,      // preview: the play position has passed the end; value 0
};

// How an export ended (the value of kMsgFinished).
enum ConvertOutcome {
    kConvertSucceeded = 0,
    kConvertStopped = 1, // stopped by Stop; the partial file is removed
    kConvertFailed = 2,  // the encoder failed to write; the partial file is removed
};

// Why convert refused to start (what lastRefusal returns).
enum ConvertRefusal {
    kRefusedNothing = 0,        // the last convert started
    kRefusedOptions = 1,        // no output file, no frame rate, or sound that is not 16-bit PCM
    kRefusedBusy = 2,           // an export is still running
    kRefusedPreviewPlaying = 3, // the preview is playing
    kRefusedNoCodecLibrary = 4, // the codec library could not be loaded
    kRefusedEncoder = 5,        // the encoder did not open the output (the codec log says why)
};

typedef void (*EngineMsgCallBack)(int code, int value);

// Renders the whole timeline into a video file on a worker thread.
class CConvertInterface
{
public:
    // The one converter of the process, created on first use, never destroyed.
    static CConvertInterface *getInstance();

    // Starts an export: 0 when it runs, -1 (with the reason in the log) when the
    // options are unusable, the encoder did not open, an export is still running
    // or the preview is playing. Set the callback first.
    virtual int convert(ConvertOpts *options) = 0;
    // Why the last convert returned -1 (one of ConvertRefusal).
    virtual int lastRefusal() = 0;
    // Why the encoder refused the last convert (kRefusedEncoder) or failed
    // the last export (kConvertFailed), in the codec library's words: the
    // system's own where it has them ("No space left on device"); "" when
    // it said nothing.
    virtual std::string lastFailure() = 0;
    virtual void setMsgCallBack(EngineMsgCallBack callback) = 0;
    virtual EngineMsgCallBack getMsgCallBack() = 0;
    // Asks a running export to stop after its current frame; returns at once.
    virtual void Stop() = 0;
    // Stops a running export and returns once its worker has ended (the
    // partial file removed); for the end of the program.
    virtual void StopAndWait() = 0;

protected:
    ~CConvertInterface() = default;
};

} // namespace VESDKManager
