#pragma once

#include "codec/MyEncoder.h"

#include <vector>

extern "C" {
struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVStream;
struct SwrContext;
struct SwsContext;
}

// The encoder behind VideoEncoderInterface: pictures to H.264 (libx264 unless
// the parameters name another encoder), sound to AAC, muxed by libavformat.
class MyVideoEncoder final : public MyUtilsEncoder::VideoEncoderInterface
{
public:
    MyVideoEncoder();
    ~MyVideoEncoder();
    MyVideoEncoder(const MyVideoEncoder &) = delete;
    MyVideoEncoder &operator=(const MyVideoEncoder &) = delete;

    void SetMultiThread(int enable) override;
    bool Open(const MyUtilsEncoder::VEncoderParam *param) override;
    int WriteVideo(const uint8_t *frame) override;
    bool VideoPlanes(uint8_t *planes[3], int strides[3]) override;
    int WriteVideoPlanes() override;
    int WriteAudio(const uint8_t *pcm, int bytes) override;
    int Finish() override;
    void SetHardwareEncode(int enable) override;

private:
    bool openVideo(const MyUtilsEncoder::VEncoderParam &param);
    bool openAudio(const MyUtilsEncoder::VEncoderParam &param);
    bool encode(AVCodecContext *codec, AVStream *stream, AVFrame *frame);
    bool encodeAudioFrames(bool last);
    void close(bool removeFile);
    // Logs the reason of the first failure of this file; returns false.
    bool failedOnce(const char *format, ...) __attribute__((format(printf, 2, 3)));

    bool m_multiThread = true;
    bool m_open = false;
    bool m_failureLogged = false;
    std::string m_fileName;
    AVFormatContext *m_format = nullptr;

    AVCodecContext *m_videoCodec = nullptr;
    AVStream *m_videoStream = nullptr;
    AVFrame *m_videoFrame = nullptr;
    AVFrame *m_sourceFrame = nullptr; // wraps the caller's picture for the converter
    SwsContext *m_sws = nullptr;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    int64_t m_videoFrames = 0;

    AVCodecContext *m_audioCodec = nullptr;
    AVStream *m_audioStream = nullptr;
    AVFrame *m_audioFrame = nullptr;
    SwrContext *m_swr = nullptr;
    AVAudioFifo *m_fifo = nullptr;
    int m_inputChannels = 0;
    int64_t m_audioSamples = 0;
};
