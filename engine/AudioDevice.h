#pragma once

#include <cstdint>
#include <memory>

namespace VESDKManager {

// The preview's sound device: the system's default output, pulling the
// preview's sound as it plays. It lives in a module of the application folder
// that the first preview loads, so a start of the program that never plays
// does not load Qt Multimedia and the sound server's libraries.
class AudioDevice
{
public:
    // Fills `data` with `bytes` bytes of sound.
    typedef void (*Pull)(void *context, uint8_t *data, int bytes);

    virtual ~AudioDevice() = default;

    // A device playing what `pull` gives, at most `chunkBytes` at a time, in
    // signed little-endian PCM of the given format; null when there is no
    // usable device (or no module). The device belongs to the calling thread,
    // which must run an event loop.
    static std::unique_ptr<AudioDevice> open(int channels, int bitsPerSample, int sampleRate,
                                             int chunkBytes, Pull pull, void *context);

    static const char *const kModuleName;
};

} // namespace VESDKManager

// The module's one entry point: a new device (freed with delete) or null.
extern "C" {
typedef VESDKManager::AudioDevice *(*AudioDeviceFactory)(int channels, int bitsPerSample,
                                                         int sampleRate, int chunkBytes,
                                                         VESDKManager::AudioDevice::Pull pull,
                                                         void *context);
}
