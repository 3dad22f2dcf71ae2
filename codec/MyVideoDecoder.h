#pragma once

#include "codec/MyEncoder.h"

#include <array>
#include <deque>
#include <vector>

extern "C" {
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;
}

// The decoder behind VideoDecoderInterface, on libavformat and libavcodec.
// A started decoder keeps a clock of output frames: picture and sound follow
// frame n of the output frame rate counted from the last start or seek.
class MyVideoDecoder final : public MyUtilsDecoder::VideoDecoderInterface
{
public:
    MyVideoDecoder();
    ~MyVideoDecoder();
    MyVideoDecoder(const MyVideoDecoder &) = delete;
    MyVideoDecoder &operator=(const MyVideoDecoder &) = delete;

    int OpenFile(const std::string &path) override;
    MyUtilsDecoder::VACoderINFO *GetMediaInfo(const std::string &firstFramePath,
                                              int streamIndex) override;
    bool WriteThumbnails(const std::string &folder, int *progress, int seconds, int width) override;
    bool WriteWaveData(const std::string &path, int *progress) override;
    void SetParam(const MyUtilsDecoder::VDecoderParam *param) override;
    void SetThreadCount(int count) override;
    void SetAutoRotate(int enable) override;
    void SetPreviewMode(bool preview) override;
    int Start() override;
    void Stop() override;
    int Seek(int64_t position) override;
    int NextFrame() override;
    bool IsEOF() override;
    int GetAudio(uint8_t *buffer, int bytes) override;
    bool GetPicture(uint8_t *buffer, int bytes) override;
    bool GetPicturePlanes(const uint8_t *planes[3], int strides[3]) override;
    bool GetWriteFailure(std::string *path, std::string *reason) override;

private:
    struct StreamState
    {
        int index = -1;
        AVStream *stream = nullptr;
        AVCodecContext *codec = nullptr;
        std::deque<AVPacket *> packets;
        bool wanted = false;
        bool flushed = false; // the end of input was sent to the codec
        bool ended = false;   // the codec gave its last frame
    };

    void closeFile();
    void closeCodecs();
    bool openCodec(StreamState &state);
    void clearPackets(StreamState &state);
    bool readPacket();
    bool decodeFrame(StreamState &state, AVFrame *frame);
    int64_t mediaTime(const AVFrame *frame, const StreamState &state) const;
    int64_t frameTime(int64_t index) const;
    void resetPlayState(int64_t position);
    void advanceVideoTo(int64_t time);
    // The current picture scaled into target (4 bytes a pixel, rows of
    // targetWidth), unturned.
    bool scalePicture(uint8_t *target, int targetWidth, int targetHeight);
    int pictureWidth() const;
    int pictureHeight() const;
    bool convertPicture();
    bool decodeAudioChunk();
    void dropAudioBefore(int64_t sample);
    int displayWidth() const;
    int displayHeight() const;
    bool pictureAt(int64_t position, int width, int height, std::vector<uint8_t> &pixels);
    // Whether seeking to `position` spares decoding: a key frame lies between
    // the current picture and the position (or there is no current picture).
    bool seekSkipsDecoding(int64_t position) const;
    // The one-shot helpers run on a decoder of their own: true (and logged)
    // when this one is playing.
    bool refusedWhilePlaying(const char *what) const;
    // Notes and logs a file that could not be written: `what` it held.
    void writeFailed(const char *what, const std::string &path, const std::string &reason);

    std::string m_path;
    std::string m_failedWritePath;
    std::string m_failedWriteReason;
    AVFormatContext *m_format = nullptr;
    StreamState m_video;
    StreamState m_audio;
    bool m_demuxEnded = false;
    int64_t m_startTime = 0; // container time of media position 0, microseconds
    int64_t m_duration = 0;
    int m_rotation = 0; // clockwise degrees

    MyUtilsDecoder::VDecoderParam m_param;
    int m_threadCount = 0;
    bool m_autoRotate = true;
    bool m_preview = false;

    bool m_started = false;
    int64_t m_basePosition = 0; // media position of frame 0
    int64_t m_frameIndex = 0;

    AVFrame *m_current = nullptr; // the picture shown at the clock
    AVFrame *m_next = nullptr;    // the following picture, once decoded
    bool m_pictureValid = false;
    std::vector<uint8_t> m_picture;
    std::vector<uint8_t> m_unrotated;
    // Where pictures of a width the converter overruns are converted first.
    std::vector<uint8_t> m_paddedPicture;
    SwsContext *m_sws = nullptr;
    // What m_sws converts (sizes, formats, filter) and the colour description
    // it is set up for.
    std::array<int, 8> m_swsSetup{};
    bool m_pictureFailureLogged = false;

    // Sound in the output format; sample indices count output samples from
    // media position 0, so that every frame's slice starts where the clock is.
    SwrContext *m_swr = nullptr;
    AVFrame *m_audioFrame = nullptr;
    std::vector<uint8_t> m_audioBuffer;
    int64_t m_audioStart = 0; // index of the first buffered sample
    bool m_audioAnchored = false;
    bool m_audioFlushed = false;
    int64_t m_audioNext = 0;
    bool m_audioResync = true;
    int m_sampleBytes = 4;
};
