// Every SRT reader of the program on the same bytes: the shared reader, the
// helper's blocks and the editor's reading. Times must stay within what each
// reader promises, whatever the text, and what the writer makes of a cue must
// read back as the same cue.
#include "FuzzCheck.h"

#include "common/SrtFormat.h"
#include "helper/SrtReader.h"
#include "media/SubtitleFileReader.h"

#include <cstdint>
#include <limits>

namespace {

// What 64-bit microseconds hold, in milliseconds.
constexpr qint64 kLongestMs = std::numeric_limits<qint64>::max() / 1000;

bool inRange(qint64 value, qint64 limit)
{
    return value >= 0 && value <= limit;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const SrtDocument document = SrtFormat::parse(bytes);
    for (const SrtCue &cue : document.cues) {
        FUZZ_CHECK(inRange(cue.startMs, kLongestMs) && inRange(cue.endMs, kLongestMs));
        // What the writer makes of the cue, the reader reads back as the same
        // times and the text as every reader gets it.
        const SrtDocument again = SrtFormat::parse(SrtFormat::toSrt({cue}));
        FUZZ_CHECK(again.problems.isEmpty() && again.cues.size() == 1 &&
                   again.cues.at(0).startMs == cue.startMs && again.cues.at(0).endMs == cue.endMs &&
                   again.cues.at(0).text == SrtFormat::normalizedText(cue.text));
    }

    QStringList refused;
    const SubtitleBlockList blocks = SrtReader::parse(bytes, &refused);
    for (const SubtitleBlock &block : blocks)
        FUZZ_CHECK(inRange(block.startMs, kLongestMs) && inRange(block.endMs, kLongestMs));
    // Each problem of the shared reader is one refused block in the helper.
    FUZZ_CHECK(refused.size() == document.problems.size());

    QVector<SrtProblem> problems;
    for (const SubtitleCue &cue : SubtitleFileReader::parse(bytes, &problems)) {
        FUZZ_CHECK(inRange(cue.start, kLongestMs * 1000) && inRange(cue.end, kLongestMs * 1000) &&
                   !cue.text.isEmpty());
    }
    FUZZ_CHECK(problems.size() == document.problems.size());
    return 0;
}
