/*
 * Opens an audio device from a separately loaded module and lets it pull the sink's sound through
 * a callback. When no device opens, it drains the sink on a 20 ms timer at the rate a device
 * would. Both paths count the bytes taken in m_drained. The worker thread owns the device and the
 * timer: run creates them, exec() runs the thread's event loop until stop() calls quit(), and both
 * are released before run returns.
 */
#include "engine/AudioRenderOutput.h"

#include "common/ProgramModule.h"
#include "engine/AudioDevice.h"
#include "engine/AudioRender.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <vector>

namespace VESDKManager {

const char *const AudioDevice::kModuleName = "libhalcrest_audiooutput.so";

std::unique_ptr<AudioDevice> AudioDevice::open(int channels, int bitsPerSample, int sampleRate,
                                               int chunkBytes, Pull pull, void *context)
{
    // Resolved once per process; a module or symbol that cannot be found leaves it null, and every
    // later open then returns null.
    static const auto factory = reinterpret_cast<AudioDeviceFactory>(
        ProgramModule::resolve(kModuleName, "halcrestOpenAudioDevice"));
    if (!factory)
        return nullptr;
    return std::unique_ptr<AudioDevice>(
        factory(channels, bitsPerSample, sampleRate, chunkBytes, pull, context));
}

namespace {

struct PullContext
{
    AudioRender *sink;
    std::atomic<qint64> *drained;
};

void pullFromSink(void *context, uint8_t *data, int bytes)
{
    // Called by the device with the space it wants filled.
    auto *pull = static_cast<PullContext *>(context);
    pull->sink->GetAudoBuffers(data, bytes);
    *pull->drained += bytes;
}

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
    // The device keeps a pointer to this context, so it lives on run's stack and the device is
    // reset before run returns.
    PullContext context{m_sink, &m_drained};
    std::unique_ptr<AudioDevice> output = AudioDevice::open(
        m_channels, m_bitsPerSample, m_sampleRate, AudioRender::kBufferBytes, &pullFromSink,
        &context);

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
            // With 48000 Hz, 2 channels and 16 bits, a second is 192000 bytes and a frame 4 bytes.
            // At 20 ms, 3840 bytes are due. The shortfall is rounded down to whole frames and
            // taken in chunks of at most kBufferBytes.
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
    output.reset();
}

} // namespace VESDKManager
