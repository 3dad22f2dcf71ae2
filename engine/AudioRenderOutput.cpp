#include "engine/AudioRenderOutput.h"

#include "engine/AudioRender.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QTimer>

#include <memory>
#include <vector>

namespace VESDKManager {

namespace {

// What QAudioOutput pulls from: the sink's bytes, never an end of data.
class SinkDevice : public QIODevice
{
public:
    SinkDevice(AudioRender *sink, std::atomic<qint64> *drained) : m_sink(sink), m_drained(drained)
    {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 4 * AudioRender::kBufferBytes; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const int n = int(std::min<qint64>(maxSize, AudioRender::kBufferBytes));
        m_sink->GetAudoBuffers(reinterpret_cast<uint8_t *>(data), n);
        *m_drained += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    AudioRender *m_sink;
    std::atomic<qint64> *m_drained;
};

} // namespace

AudioRenderOutput::AudioRenderOutput(AudioRender *sink, int channels, int bitsPerSample,
                                     int sampleRate)
    : m_sink(sink), m_channels(channels), m_bitsPerSample(bitsPerSample), m_sampleRate(sampleRate)
{}

AudioRenderOutput::~AudioRenderOutput()
{
    stop();
}

void AudioRenderOutput::begin()
{
    start();
}

void AudioRenderOutput::stop()
{
    if (isRunning()) {
        quit();
        wait();
    }
}

void AudioRenderOutput::run()
{
    QAudioFormat format;
    format.setChannelCount(m_channels);
    format.setSampleSize(m_bitsPerSample);
    format.setSampleRate(m_sampleRate);
    format.setCodec("audio/pcm");
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);

    std::unique_ptr<QAudioOutput> output;
    std::unique_ptr<SinkDevice> device;
    const QAudioDeviceInfo info = QAudioDeviceInfo::defaultOutputDevice();
    if (!info.isNull() && info.isFormatSupported(format)) {
        device.reset(new SinkDevice(m_sink, &m_drained));
        device->open(QIODevice::ReadOnly);
        output.reset(new QAudioOutput(info, format));
        output->start(device.get());
        if (output->error() != QAudio::NoError || output->state() == QAudio::StoppedState)
            output.reset();
    }

    // Without a device the sink is drained at the pace a device would take it.
    QTimer silentTimer;
    QElapsedTimer clock;
    std::vector<uint8_t> scratch;
    if (!output) {
        m_silent = true;
        const qint64 bytesPerSecond = qint64(m_sampleRate) * m_channels * m_bitsPerSample / 8;
        clock.start();
        silentTimer.setInterval(20);
        QObject::connect(&silentTimer, &QTimer::timeout, [&, bytesPerSecond]() {
            const qint64 due = clock.elapsed() * bytesPerSecond / 1000;
            const qint64 frameBytes = m_channels * m_bitsPerSample / 8;
            qint64 missing = (due - m_drained) / frameBytes * frameBytes;
            while (missing > 0) {
                const int n = int(std::min<qint64>(missing, AudioRender::kBufferBytes));
                scratch.resize(size_t(n));
                m_sink->GetAudoBuffers(scratch.data(), n);
                m_drained += n;
                missing -= n;
            }
        });
        silentTimer.start();
    }

    exec();

    silentTimer.stop();
    if (output)
        output->stop();
    output.reset();
    device.reset();
}

} // namespace VESDKManager
