#pragma once

#include "codec/MyEncoder.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// Clips made with ffmpeg's generators at test time, and small helpers that the
// codec tests share.
namespace CodecTestClips {

// Four seconds of 160x120 at 25 frames a second, one solid colour a second
// (red, lime, blue, white), with a 440 Hz stereo sine at 48000 Hz. With
// oneKeyFrame, the first picture is the clip's only key frame.
bool makeColourClip(const QString &path, bool oneKeyFrame = false);
// Seconds of sound whose sample value is the position within the second:
// mod(t, 1) x 0.9 of full scale, stereo 48000 Hz 16-bit, losslessly stored.
// With a video track at the given rate when rate is not empty.
bool makeSawtoothClip(const QString &path, int seconds, const QString &videoRate);
// Two seconds of a mono 44100 Hz sine in AAC, no picture.
bool makeAudioOnlyClip(const QString &path);
// One second of a 161x121 test pattern (lossless, no sound).
bool makeOddSizeClip(const QString &path);
// One second of 160x40 (blue left half, red right half) stored with a display
// rotation of 90 degrees.
bool makeRotatedClip(const QString &path, const QString &scratchFolder);

// The colour of pixel (x, y) of a picture in the decoder's layout.
QColor pixelAt(const std::vector<uint8_t> &picture, int width, int x, int y);
// True when two colours differ by at most `tolerance` in each channel.
bool closeTo(const QColor &actual, const QColor &expected, int tolerance = 24);

// The audio bytes a frame takes, as the export computes them.
int audioBytesPerFrame(int sampleRate, int channels, int frameRateDen, int frameRateNum);

struct DecoderDeleter
{
    void operator()(MyUtilsDecoder::VideoDecoderInterface *decoder) const
    {
        MyUtilsDecoder::VideoDecoderInterface::delInstance(decoder);
    }
};
using DecoderPointer = std::unique_ptr<MyUtilsDecoder::VideoDecoderInterface, DecoderDeleter>;

// A new decoder with `path` opened (null when the library is missing).
DecoderPointer openDecoder(const QString &path);

// Collects what the library logs while it lives (one at a time).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList messages() const;
    // True when one message holds every part.
    bool has(const QStringList &parts) const;
};

} // namespace CodecTestClips
