#include "helper/SpeechSegmenter.h"

#include "helper/SteadySoundDetector.h"

#include <algorithm>
#include <cmath>

namespace {

const int FramesPerSecond = 100;
const int PauseFrames = 30;        // a pause this long ends a region
const int PaddingFrames = 15;      // kept around the speech so word edges are not cut
const int MinimumSpeechFrames = 5; // shorter bursts are clicks, not words
// Talk without pauses is cut into stretches short enough to share among
// decoding threads, at the quietest moment of the stretch's last seconds.
const int MaximumRegionFrames = 15 * FramesPerSecond;
const int CutSearchFrames = 5 * FramesPerSecond;
// Held sound is judged over a second either side of a frame: a voice holds
// its spectrum on few of its frames, music on most of them.
const int SteadyNeighbourhoodFrames = FramesPerSecond;
const double MostSteadyShare = 0.3;

QVector<double> frameLoudness(const std::vector<qint16> &samples, int frameSize)
{
    QVector<double> loudness(static_cast<int>(samples.size() / frameSize));
    for (int frame = 0; frame < loudness.size(); ++frame) {
        const qint16 *first = samples.data() + static_cast<qint64>(frame) * frameSize;
        double sum = 0;
        for (int i = 0; i < frameSize; ++i) {
            const double value = first[i] / 32768.0;
            sum += value * value;
        }
        loudness[frame] = 10.0 * std::log10(sum / frameSize + 1e-10);
    }
    return loudness;
}

double percentile(QVector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values.at(qBound(0, static_cast<int>(fraction * values.size()), values.size() - 1));
}

// Loud frames that are not amid held sound.
std::vector<bool> voicedFrames(const std::vector<qint16> &samples, int sampleRate, int frameSize,
                               const std::vector<bool> &loud)
{
    const std::vector<bool> steady = SteadySoundDetector::steadyFrames(
        samples.data(), static_cast<qint64>(samples.size()), sampleRate, frameSize, loud);
    const int frames = static_cast<int>(loud.size());
    std::vector<int> loudBefore(frames + 1, 0);
    std::vector<int> steadyBefore(frames + 1, 0);
    for (int frame = 0; frame < frames; ++frame) {
        loudBefore[frame + 1] = loudBefore[frame] + (loud[frame] ? 1 : 0);
        steadyBefore[frame + 1] = steadyBefore[frame] + (steady[frame] ? 1 : 0);
    }
    std::vector<bool> voiced(loud.size(), false);
    for (int frame = 0; frame < frames; ++frame) {
        if (!loud[frame])
            continue;
        const int from = qMax(0, frame - SteadyNeighbourhoodFrames);
        const int to = qMin(frames, frame + SteadyNeighbourhoodFrames + 1);
        const int loudCount = loudBefore[to] - loudBefore[from];
        const int steadyCount = steadyBefore[to] - steadyBefore[from];
        voiced[frame] = steadyCount < MostSteadyShare * loudCount;
    }
    return voiced;
}

} // namespace

QVector<SpeechRegion> SpeechSegmenter::findRegions(const std::vector<qint16> &samples,
                                                   int sampleRate)
{
    const int frameSize = qMax(1, sampleRate / FramesPerSecond);
    const QVector<double> loudness = frameLoudness(samples, frameSize);
    QVector<SpeechRegion> regions;
    if (loudness.isEmpty())
        return regions;

    // Speech stands well above the noise floor; -50 dBFS keeps digital
    // silence and faint hiss out, the upper bound keeps loud music usable.
    const double floor = percentile(loudness, 0.1);
    const double loud = percentile(loudness, 0.95);
    const double threshold = qMax(-50.0, qMin(floor + 12.0, loud - 10.0));
    std::vector<bool> loudFrames(loudness.size());
    for (int frame = 0; frame < loudness.size(); ++frame)
        loudFrames[frame] = loudness.at(frame) > threshold;
    const std::vector<bool> voiced = voicedFrames(samples, sampleRate, frameSize, loudFrames);

    QVector<QPair<int, int>> spans; // [first, last] speech frame of each region
    int first = -1;
    int last = -1;
    int speechFrames = 0;
    auto close = [&]() {
        if (first >= 0 && speechFrames >= MinimumSpeechFrames)
            spans.append({first, last});
        first = -1;
        speechFrames = 0;
    };
    for (int frame = 0; frame < loudness.size(); ++frame) {
        const bool speech = voiced[frame];
        if (first >= 0 && frame - last > PauseFrames)
            close();
        if (!speech)
            continue;
        if (first < 0)
            first = frame;
        last = frame;
        ++speechFrames;
        if (last - first + 1 >= MaximumRegionFrames) {
            // Endless talk without a pause: cut at the quietest frame of the last stretch.
            const int searchFrom = last - CutSearchFrames;
            int cut = searchFrom;
            for (int i = searchFrom; i <= last; ++i) {
                if (loudness.at(i) < loudness.at(cut))
                    cut = i;
            }
            last = cut;
            speechFrames = MinimumSpeechFrames;
            close();
            first = cut + 1;
            last = frame;
            speechFrames = 1;
        }
    }
    close();

    qint64 previousEnd = 0;
    for (const auto &span : qAsConst(spans)) {
        SpeechRegion region;
        region.startSample =
            qMax(previousEnd, static_cast<qint64>(span.first - PaddingFrames) * frameSize);
        region.endSample = qMin(static_cast<qint64>(samples.size()),
                                static_cast<qint64>(span.second + 1 + PaddingFrames) * frameSize);
        if (region.endSample <= region.startSample)
            continue;
        regions.append(region);
        previousEnd = region.endSample;
    }
    return regions;
}
