// The preview's sound module (libhalcrest_audiooutput.so): the device behind
// AudioDevice, on Qt Multimedia. Built as a module of its own so that Qt
// Multimedia and the sound server's libraries load with the first preview.
#include "engine/AudioDevice.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QIODevice>

#include <algorithm>

namespace {

// What QAudioOutput pulls from: the preview's sound, never an end of data.
class PullDevice : public QIODevice
{
public:
    PullDevice(int chunkBytes, VESDKManager::AudioDevice::Pull pull, void *context)
        : m_chunkBytes(chunkBytes), m_pull(pull), m_context(context)
    {
    }
    bool isSequential() const override { return true; }
    // Four chunks are always reported ready, so the output never finds the source drained.
    qint64 bytesAvailable() const override { return 4 * qint64(m_chunkBytes); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // At most one chunk per read: a request of 16384 bytes with chunkBytes 4096 pulls 4096.
        // The pull must fill all n bytes, since n is returned as read.
        const int n = int(std::min<qint64>(maxSize, m_chunkBytes));
        m_pull(m_context, reinterpret_cast<uint8_t *>(data), n);
        return n;
    }
    // The source is read-only; every write is refused with -1.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    int m_chunkBytes;
    VESDKManager::AudioDevice::Pull m_pull;
    void *m_context;
};

class QtAudioDevice : public VESDKManager::AudioDevice
{
public:
    QtAudioDevice(const QAudioDeviceInfo &info, const QAudioFormat &format, int chunkBytes,
                  VESDKManager::AudioDevice::Pull pull, void *context)
        : m_source(chunkBytes, pull, context), m_output(info, format)
    {
        // The source must be open before start, which begins pulling from it.
        m_source.open(QIODevice::ReadOnly);
        m_output.start(&m_source);
    }
    // Stopping ends the pulling first; members then go in reverse order, the output before the
    // source it reads.
    ~QtAudioDevice() override { m_output.stop(); }

    bool isPlaying() const
    {
        // Only a start with no error that left the output running counts as playing.
        return m_output.error() == QAudio::NoError && m_output.state() != QAudio::StoppedState;
    }

private:
    PullDevice m_source;
    QAudioOutput m_output;
};

} // namespace

extern "C" Q_DECL_EXPORT VESDKManager::AudioDevice *
halcrestOpenAudioDevice(int channels, int bitsPerSample, int sampleRate, int chunkBytes,
                        VESDKManager::AudioDevice::Pull pull, void *context)
{
    QAudioFormat format;
    format.setChannelCount(channels);
    format.setSampleSize(bitsPerSample);
    format.setSampleRate(sampleRate);
    format.setCodec("audio/pcm");
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    const QAudioDeviceInfo info = QAudioDeviceInfo::defaultOutputDevice();
    // No default output, or one that cannot play this format, gives null before any device is
    // built.
    if (info.isNull() || !info.isFormatSupported(format))
        return nullptr;
    auto *device = new QtAudioDevice(info, format, chunkBytes, pull, context);
    // A device that failed to start is deleted here, so a caller only ever receives a playing
    // device or null.
    if (!device->isPlaying()) {
        delete device;
        return nullptr;
    }
    return device;
}
