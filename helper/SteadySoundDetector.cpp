#include "helper/SteadySoundDetector.h"

#include <cmath>
#include <complex>

namespace {

// A long window resolves the partials of a chord, so their beating does not
// pass for change; the lag is shorter than a quick note.
const double WindowSeconds = 0.064;
const double LagSeconds = 0.03;
// The band where voices and instruments put their harmonics; the rumble
// below and the hiss above say little about either.
const double LowestHz = 100.0;
const double HighestHz = 4000.0;
// Held notes and tones stay above this similarity; a voice, even a slow
// synthetic one, drops below it on nearly every frame.
const double SteadySimilarity = 0.99;

using Complex = std::complex<float>;

class Spectrum
{
public:
    explicit Spectrum(int sampleRate)
    {
        m_size = 1;
        while (m_size < WindowSeconds * sampleRate)
            m_size *= 2;
        m_firstBin = qMax(1, static_cast<int>(LowestHz * m_size / sampleRate));
        m_lastBin = qMin(m_size / 2, static_cast<int>(HighestHz * m_size / sampleRate));
        m_window.resize(m_size);
        for (int i = 0; i < m_size; ++i)
            m_window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / (m_size - 1)));
        m_twiddles.resize(m_size / 2);
        for (int i = 0; i < m_size / 2; ++i)
            m_twiddles[i] = std::polar(1.0f, static_cast<float>(-2 * M_PI * i / m_size));
        m_buffer.resize(m_size);
    }

    int size() const { return m_size; }
    int bins() const { return m_lastBin - m_firstBin; }

    // The magnitudes of the band's bins for the window starting at `samples`.
    void magnitudes(const qint16 *samples, float *out)
    {
        for (int i = 0; i < m_size; ++i)
            m_buffer[i] = Complex(samples[i] * m_window[i], 0.0f);
        transform();
        for (int bin = m_firstBin; bin < m_lastBin; ++bin)
            out[bin - m_firstBin] = std::abs(m_buffer[bin]);
    }

private:
    void transform()
    {
        for (int i = 1, j = 0; i < m_size; ++i) {
            int bit = m_size >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap(m_buffer[i], m_buffer[j]);
        }
        for (int length = 2; length <= m_size; length <<= 1) {
            const int step = m_size / length;
            for (int start = 0; start < m_size; start += length) {
                for (int k = 0; k < length / 2; ++k) {
                    const Complex odd = m_buffer[start + k + length / 2] * m_twiddles[k * step];
                    m_buffer[start + k + length / 2] = m_buffer[start + k] - odd;
                    m_buffer[start + k] += odd;
                }
            }
        }
    }

    int m_size = 0;
    int m_firstBin = 0;
    int m_lastBin = 0;
    std::vector<float> m_window;
    std::vector<Complex> m_twiddles;
    std::vector<Complex> m_buffer;
};

double similarity(const float *a, const float *b, int count)
{
    double product = 0;
    double normA = 0;
    double normB = 0;
    for (int i = 0; i < count; ++i) {
        product += static_cast<double>(a[i]) * b[i];
        normA += static_cast<double>(a[i]) * a[i];
        normB += static_cast<double>(b[i]) * b[i];
    }
    if (normA <= 0 || normB <= 0)
        return 0;
    return product / std::sqrt(normA * normB);
}

} // namespace

std::vector<bool> SteadySoundDetector::steadyFrames(const qint16 *samples, qint64 count,
                                                    int sampleRate, int frameSize,
                                                    const std::vector<bool> &wanted)
{
    const qint64 frames = static_cast<qint64>(wanted.size());
    std::vector<bool> steady(wanted.size(), false);
    if (sampleRate <= 0 || frameSize <= 0)
        return steady;
    Spectrum spectrum(sampleRate);
    const int lag = qMax(1, static_cast<int>(std::lround(LagSeconds * sampleRate / frameSize)));
    const int bins = spectrum.bins();
    if (bins <= 0)
        return steady;

    // Only the last lag + 1 spectra are ever compared, so a ring holds them.
    const int slots = lag + 1;
    std::vector<float> ring(static_cast<size_t>(slots) * bins);
    std::vector<qint64> ringFrame(slots, -1);
    for (qint64 frame = 0; frame < frames; ++frame) {
        const bool neededLater = frame + lag < frames && wanted[frame + lag];
        if (!wanted[frame] && !neededLater)
            continue;
        const qint64 start = frame * frameSize;
        if (start + spectrum.size() > count)
            break;
        const int slot = static_cast<int>(frame % slots);
        float *current = ring.data() + static_cast<size_t>(slot) * bins;
        spectrum.magnitudes(samples + start, current);
        ringFrame[slot] = frame;
        if (!wanted[frame] || frame < lag)
            continue;
        const int earlierSlot = static_cast<int>((frame - lag) % slots);
        if (ringFrame[earlierSlot] != frame - lag)
            continue;
        const float *earlier = ring.data() + static_cast<size_t>(earlierSlot) * bins;
        steady[frame] = similarity(current, earlier, bins) > SteadySimilarity;
    }
    return steady;
}
