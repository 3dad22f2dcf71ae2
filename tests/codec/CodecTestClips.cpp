/*
 * Builds small test clips by handing lavfi generator arguments to TestSupport::makeMedia, and
 * gives the codec tests helpers to read pixels, compare colours, size audio per frame, open a
 * decoder and collect library log lines. LogCapture and captureMessage share one global list and
 * mutex: the constructor empties the list and installs captureMessage as the library's log
 * callback, the destructor removes it, and messages() reads the list under the same lock. Because
 * the callback and list are global, only one LogCapture should be alive at a time.
 */
#include "CodecTestClips.h"

#include "TestSupport.h"

#include "codec/MyEncoderLoader.h"

#include <QMutex>
#include <QtGlobal>

namespace CodecTestClips {

namespace {

// Guards g_logged, which captureMessage writes and messages() reads.
QMutex g_logMutex;
QStringList g_logged;

// Each message is stored as its level, a space, then the text; level 2 with "x" becomes "2 x".
void captureMessage(int level, const char *message)
{
    QMutexLocker locker(&g_logMutex);
    g_logged << QString::number(level) + " " + QString::fromUtf8(message);
}

} // namespace

LogCapture::LogCapture()
{
    {
        QMutexLocker locker(&g_logMutex);
        // Emptied before the callback is installed, so lines from an earlier capture are not
        // reported.
        g_logged.clear();
    }
    MyEncoderLoader::setLogCallback(&captureMessage);
}

LogCapture::~LogCapture()
{
    // Detaching stops the library from adding to the list after this capture ends.
    MyEncoderLoader::setLogCallback(nullptr);
}

QStringList LogCapture::messages() const
{
    QMutexLocker locker(&g_logMutex);
    // Returns a copy taken while the lock is held.
    return g_logged;
}

bool LogCapture::has(const QStringList &parts) const
{
    return TestSupport::anyHoldsAll(messages(), parts);
}

bool makeColourClip(const QString &path, bool oneKeyFrame)
{
    const QString graph = "color=c=red:s=160x120:r=25:d=1[v0];"
                          "color=c=lime:s=160x120:r=25:d=1[v1];"
                          "color=c=blue:s=160x120:r=25:d=1[v2];"
                          "color=c=white:s=160x120:r=25:d=1[v3];"
                          "[v0][v1][v2][v3]concat=n=4:v=1:a=0,format=yuv420p[v];"
                          "sine=frequency=440:sample_rate=48000:duration=4,"
                          "aformat=channel_layouts=stereo[a]";
    // Maps the graph's labelled outputs [v] and [a] as the clip's only streams.
    QStringList arguments{"-filter_complex", graph, "-map",    "[v]",       "-map", "[a]",
                          "-c:v",            "libx264", "-preset", "ultrafast", "-c:a", "aac"};
    // keyint 1000 is more than the clip's 100 frames, and scenecut=0 keeps the colour changes from
    // forcing new key frames.
    if (oneKeyFrame)
        arguments << "-x264-params"
                  << "keyint=1000:scenecut=0";
    return TestSupport::makeMedia(path, arguments);
}

bool makeSawtoothClip(const QString &path, int seconds, const QString &videoRate)
{
    QStringList arguments{"-f", "lavfi", "-i",
                          QString("aevalsrc=exprs=mod(t\\,1)*0.9|mod(t\\,1)*0.9:"
                                  "sample_rate=48000:duration=%1")
                              .arg(seconds)};
    // With an empty rate the clip has only the audio input.
    if (!videoRate.isEmpty()) {
        arguments << "-f"
                  << "lavfi"
                  << "-i"
                  << QString("testsrc=size=64x48:rate=%1:duration=%2").arg(videoRate).arg(seconds)
                  << "-c:v"
                  << "libx264"
                  << "-preset"
                  << "ultrafast";
    }
    arguments << "-c:a"
              << "pcm_s16le";
    return TestSupport::makeMedia(path, arguments);
}

bool makeAudioOnlyClip(const QString &path)
{
    return TestSupport::makeMedia(
        path,
        {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100:duration=2", "-c:a", "aac"});
}

bool makeOddSizeClip(const QString &path)
{
    return TestSupport::makeMedia(
        path, {"-f", "lavfi", "-i", "testsrc=size=161x121:rate=25:duration=1", "-c:v", "ffv1"});
}

bool makeRotatedClip(const QString &path, const QString &scratchFolder)
{
    const QString plain = scratchFolder + "/unrotated.mp4";
    // The second step runs only if the first succeeds; it copies the streams unchanged and adds
    // the rotation tag.
    return TestSupport::makeMedia(plain, {"-f", "lavfi", "-i",
                                          "color=c=red:s=80x40:r=25:d=1,pad=160:40:80:0:blue",
                                          "-c:v", "libx264", "-preset", "ultrafast"}) &&
           TestSupport::makeMedia(path,
                                  {"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90"});
}

QColor pixelAt(const std::vector<uint8_t> &picture, int width, int x, int y)
{
    // Four bytes a pixel, rows of `width` pixels; width 160 and (2, 1) give (160 + 2) x 4 = 648.
    const size_t offset = (size_t(y) * size_t(width) + size_t(x)) * 4;
    // An out-of-range pixel gives an invalid QColor.
    if (offset + 4 > picture.size())
        return QColor();
    // 0xAARRGGBB in the processor's byte order, as QImage::Format_ARGB32.
    const uint32_t word = *reinterpret_cast<const uint32_t *>(picture.data() + offset);
    return QColor(qRed(word), qGreen(word), qBlue(word), qAlpha(word));
}

bool closeTo(const QColor &actual, const QColor &expected, int tolerance)
{
    return qAbs(actual.red() - expected.red()) <= tolerance &&
           qAbs(actual.green() - expected.green()) <= tolerance &&
           qAbs(actual.blue() - expected.blue()) <= tolerance &&
           qAbs(actual.alpha() - expected.alpha()) <= tolerance;
}

int audioBytesPerFrame(int sampleRate, int channels, int frameRateDen, int frameRateNum)
{
    const int frameBytes = channels * 2;
    // Bits a second times den/num, divided by 8, then rounded down to whole sample frames; 44100
    // Hz mono at 24 fps gives 3675, trimmed to 3674.
    const int bytes = int(frameRateDen * double(sampleRate * channels * 16) * 0.125 / frameRateNum);
    return bytes - bytes % frameBytes;
}

DecoderPointer openDecoder(const QString &path)
{
    DecoderPointer decoder(MyUtilsDecoder::VideoDecoderInterface::newInstance());
    // OpenFile is called only when newInstance returned a decoder; a null one is returned as is.
    if (decoder)
        decoder->OpenFile(path.toStdString());
    return decoder;
}

} // namespace CodecTestClips
