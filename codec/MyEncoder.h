#pragma once

// The decoder and encoder library's interface, shared by libMyEncoder.so and
// the engine that loads it. Both sides are built from this one header, so the
// records below are plain C++ structures in declaration order.

#include "codec/VACoderINFO.h"

#include <cstdint>
#include <string>

// Where the library says why an operation failed. The program sets it through
// MyEncoderLoader::setLogCallback; without one, messages go to standard error.
enum MyEncoderLogLevel { kMyEncoderError = 0, kMyEncoderWarning = 1, kMyEncoderInfo = 2 };
typedef void (*MyEncoderLogCallback)(int level, const char *message);

namespace MyUtilsDecoder {

// Stored in the progress value of WriteThumbnails or WriteWaveData by its
// caller (from another thread), it asks the work to end (no progress takes
// that value): it then answers false at its next step, without writing its
// file.
constexpr int kProgressStop = INT32_MIN;

// What a decoder delivers: the output frame rate it steps at, the picture
// size and the PCM format (interleaved signed integers).
struct VDecoderParam
{
    int32_t VideoDisable = 0;
    int32_t AudioDisable = 0;
    int64_t StartOffset = 0; // media position of the first frame, microseconds
    int32_t FrameRateDen = 1;
    int32_t FrameRateNum = 25;
    int32_t Width = 0;
    int32_t Height = 0;
    std::string Reserved;
    int32_t BitsPerSample = 16;
    int32_t SampleRate = 48000;
    int32_t Channels = 2;
};

// One decoder reads one media file. Pictures are Width x Height x 4 bytes, each
// pixel the 32-bit word 0xAARRGGBB in the processor's byte order.
class VideoDecoderInterface
{
public:
    static VideoDecoderInterface *newInstance();
    static void delInstance(VideoDecoderInterface *decoder);

    // Opens the file for probing and decoding; 0 on success, -1 on failure.
    virtual int OpenFile(const std::string &path) = 0;
    // A new record (freed by the caller with delete) or null when the file
    // is not open. A non-empty firstFramePath receives the first picture as
    // a BMP file. streamIndex is reserved (-1).
    virtual VACoderINFO *GetMediaInfo(const std::string &firstFramePath, int streamIndex) = 0;
    // One BMP of `width` pixels every `seconds` into folder, named
    // "<whole seconds>.bmp"; progress runs 0..10000 when given (see
    // kProgressStop).
    virtual bool WriteThumbnails(const std::string &folder, int *progress, int seconds,
                                 int width) = 0;
    // The sound as a mono 16-bit WAV file; progress runs 0..10000 when given
    // (see kProgressStop).
    virtual bool WriteWaveData(const std::string &path, int *progress) = 0;
    virtual void SetParam(const VDecoderParam *param) = 0;
    // Decoding threads per stream; 0 chooses by the processor count.
    virtual void SetThreadCount(int count) = 0;
    // Non-zero turns pictures by the file's display rotation.
    virtual void SetAutoRotate(int enable) = 0;
    // Preview pictures are scaled with a faster, plainer filter.
    virtual void SetPreviewMode(bool preview) = 0;
    // Starts decoding at the parameter's start offset; 0 or -1.
    virtual int Start() = 0;
    virtual void Stop() = 0;
    // Positions picture and sound at a media position in microseconds.
    virtual int Seek(int64_t position) = 0;
    // Steps one frame of the output frame rate.
    virtual int NextFrame() = 0;
    virtual bool IsEOF() = 0;
    // Fills buffer with exactly `bytes` bytes of the sound that belongs to
    // the current frame and onward; silence where the file has none.
    virtual int GetAudio(uint8_t *buffer, int bytes) = 0;
    // Writes the current picture; false when there is none.
    virtual bool GetPicture(uint8_t *buffer, int bytes) = 0;
    // The current picture as the file stores it, without any conversion: the
    // Y, U and V planes of 8-bit 4:2:0 video (chroma halved both ways), with
    // limited range and the BT.601 matrix the encoder's 32-bit pictures turn
    // into. False when the picture is not of that kind, is to be scaled (the
    // parameter's size differs) or turned, or there is none. The planes stay
    // valid until the next NextFrame, Seek or Stop.
    virtual bool GetPicturePlanes(const uint8_t *planes[3], int strides[3]) = 0;
    // The last file that this decoder could not write (a first picture, a
    // thumbnail, wave data) and the system's words for why ("No space left
    // on device"); false while every file it wrote went through.
    virtual bool GetWriteFailure(std::string *path, std::string *reason) = 0;

protected:
    ~VideoDecoderInterface() = default;
};

} // namespace MyUtilsDecoder

namespace MyUtilsEncoder {

// What an encoder writes: container, codecs, rates and sizes.
struct VEncoderParam
{
    std::string OutFileName;
    std::string FormatName;
    std::string Reserved;
    int32_t VideoDisable = 0;
    std::string VideoCodec;
    int32_t VideoBitRate = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t FrameRateDen = 1;
    int32_t FrameRateNum = 25;
    int32_t AudioDisable = 0;
    std::string AudioCodec;
    int32_t Channels = 2;
    int32_t AudioBitRate = 64000;
    int32_t SampleRate = 48000;
};

// Encodes pictures (the decoder's layout) and interleaved signed 16-bit PCM
// into one file.
class VideoEncoderInterface
{
public:
    static VideoEncoderInterface *newInstance();
    static void delInstance(VideoEncoderInterface *encoder);

    // Non-zero lets the codecs use several threads.
    virtual void SetMultiThread(int enable) = 0;
    // Opens the output; true when it is ready for frames.
    virtual bool Open(const VEncoderParam *param) = 0;
    // One picture of Width x Height x 4 bytes; 0 or -1.
    virtual int WriteVideo(const uint8_t *frame) = 0;
    // The next picture, written by the caller straight into the encoder's
    // own 4:2:0 planes (BT.601, limited range) of Width x Height rounded down
    // to even sizes, then handed over by WriteVideoPlanes. False when the
    // encoder takes no such pictures.
    virtual bool VideoPlanes(uint8_t *planes[3], int strides[3]) = 0;
    virtual int WriteVideoPlanes() = 0;
    // PCM in the parameter's rate and channels; 0 or -1.
    virtual int WriteAudio(const uint8_t *pcm, int bytes) = 0;
    // Drains the codecs and closes the file; 0 or -1.
    virtual int Finish() = 0;
    // There is no GPU encoder on this platform: a non-zero value is ignored.
    virtual void SetHardwareEncode(int enable) = 0;

protected:
    ~VideoEncoderInterface() = default;
};

} // namespace MyUtilsEncoder
