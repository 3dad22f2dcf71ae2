/*
 * Holds one frame of sound in a fixed buffer and repeats it to the output device until the next
 * frame replaces it. PlayWave overwrites the buffer and rewinds the read position, GetAudoBuffers
 * copies from that position and wraps to the buffer's start, and PlayMute empties it. Each takes
 * m_lock, because feeding and draining run on different threads. AudioRenderInit must run first,
 * since it allocates the buffer that PlayWave fills.
 */
#include "engine/AudioRender.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace VESDKManager {

namespace {
std::atomic<AudioRender *> g_current{nullptr};
}

AudioRender::AudioRender()
{
    g_current = this;
}

AudioRender::~AudioRender()
{
    AudioRender *self = this;
    // Clears the process-wide pointer only while it still names this sink, so a sink created later
    // stays current.
    g_current.compare_exchange_strong(self, nullptr);
    delete[] m_buffer;
}

AudioRender *AudioRender::current()
{
    return g_current;
}

int AudioRender::AudioRenderInit(int, int, int)
{
    MyClsLockGuard guard(m_lock);
    delete[] m_buffer;
    m_buffer = new uint8_t[kBufferBytes]();
    m_length = 0;
    m_readPos = 0;
    return 0;
}

void AudioRender::PlayWave(const uint8_t *data, int, int64_t bytes)
{
    MyClsLockGuard guard(m_lock);
    if (!m_buffer || !data)
        return;
    // Clamped to 0..kBufferBytes: a negative size keeps nothing, and 10000 bytes keeps the first
    // 8820.
    const int32_t count = int32_t(std::max<int64_t>(0, std::min<int64_t>(bytes, kBufferBytes)));
    std::memcpy(m_buffer, data, size_t(count));
    m_length = count;
    m_readPos = 0;
    if (m_state == 0)
        m_state = 1;
}

void AudioRender::GetAudoBuffers(uint8_t *out, int n)
{
    if (!out || n <= 0)
        return;
    MyClsLockGuard guard(m_lock);
    if (m_state == 0 || !m_buffer || m_length <= 0) {
        std::memset(out, 0, size_t(n));
        return;
    }
    int done = 0;
    // Wraps around the held frame: with 8820 bytes held and the read position at 8000, a request
    // for 2000 bytes takes 820 from the end and 1180 from the start.
    while (done < n) {
        if (m_readPos >= m_length)
            m_readPos = 0;
        const int count = std::min(n - done, m_length - m_readPos);
        std::memcpy(out + done, m_buffer + m_readPos, size_t(count));
        m_readPos += count;
        done += count;
    }
}

void AudioRender::Start()
{
    MyClsLockGuard guard(m_lock);
    m_state = 1;
}

void AudioRender::Pause()
{
    MyClsLockGuard guard(m_lock);
    if (m_state == 1)
        m_state = 0;
}

void AudioRender::Resume()
{
    MyClsLockGuard guard(m_lock);
    if (m_state == 0)
        m_state = 1;
}

void AudioRender::Reset()
{
    // Reset only resumes playback; the held frame and the read position stay as they are.
    Resume();
}

void AudioRender::SetVolume(int volume)
{
    MyClsLockGuard guard(m_lock);
    m_volume = std::max(0, std::min(volume, 100));
}

int AudioRender::GetPlayedBytes()
{
    return 0;
}

void AudioRender::PlayMute()
{
    // Drops the held frame, so the device hears silence until the next frame
    // instead of the sound from before a seek over and over.
    MyClsLockGuard guard(m_lock);
    m_length = 0;
    m_readPos = 0;
}

void AudioRender::OnWaveDone(int) {}

int AudioRender::volume()
{
    MyClsLockGuard guard(m_lock);
    return m_volume;
}

int AudioRender::state()
{
    MyClsLockGuard guard(m_lock);
    return m_state;
}

} // namespace VESDKManager
