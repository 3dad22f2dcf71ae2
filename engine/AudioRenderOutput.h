#pragma once

#include <QThread>

#include <atomic>

namespace VESDKManager {

class AudioRender;

// Drains the preview's audio sink on a thread of its own: into the default
// audio device through QAudioOutput, or, when there is no usable device (a
// server without sound, the tests), into a silent sink at the same pace.
class AudioRenderOutput : public QThread
{
public:
    // The sink must outlive the output; stop() before destroying either.
    AudioRenderOutput(AudioRender *sink, int channels, int bitsPerSample, int sampleRate);
    ~AudioRenderOutput() override;

    // Starts the thread and opens the device.
    void begin();
    // Closes the device and joins the thread; safe to call more than once.
    void stop();

    // True once begin() found no usable device and drains silently.
    bool isSilent() const { return m_silent; }
    // Bytes taken from the sink so far.
    qint64 drainedBytes() const { return m_drained; }

protected:
    void run() override;

private:
    AudioRender *m_sink;
    int m_channels;
    int m_bitsPerSample;
    int m_sampleRate;
    std::atomic<bool> m_silent{false};
    std::atomic<qint64> m_drained{0};
};

} // namespace VESDKManager
