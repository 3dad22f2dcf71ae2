#pragma once

#include "engine/MyClsLock.h"

#include <cstdint>

namespace VESDKManager {

// The preview's audio sink: holds the PCM of the latest frame and hands it out
// to the output device as the device asks for it. Fed by the clock loop,
// drained by the output's thread.
class AudioRender
{
public:
    static constexpr int kBufferBytes = 8820;

    AudioRender();
    ~AudioRender();
    AudioRender(const AudioRender &) = delete;
    AudioRender &operator=(const AudioRender &) = delete;

    int AudioRenderInit(int channels, int bitsPerSample, int sampleRate);
    // Holds `bytes` bytes (at most kBufferBytes) of one frame's sound.
    void PlayWave(const uint8_t *data, int frameIndex, int64_t bytes);
    // n bytes for the device: silence while paused, else the held frame from the
    // read position, continuing from its start when fewer bytes remain.
    void GetAudoBuffers(uint8_t *out, int n);
    void Start();
    void Pause();
    void Resume();
    void Reset();
    void SetVolume(int volume);
    int GetPlayedBytes();
    // Silence until the next PlayWave.
    void PlayMute();
    void OnWaveDone(int);

    int volume();
    int state();

    // The sink created last, or null once it is destroyed.
    static AudioRender *current();

private:
    MyClsLock m_lock;
    int32_t m_volume = 0;
    uint8_t *m_buffer = nullptr;
    int32_t m_length = 0;
    int32_t m_readPos = 0;
    int32_t m_state = 0; // 0 paused, 1 playing
};

} // namespace VESDKManager
