// Every SRT reader of the program on the same bytes: the shared reader, the
// helper's blocks and the editor's SRT and WebVTT reading. Times must stay
// within what each reader promises, whatever the text.
#include "FuzzCheck.h"

#include "common/SrtFormat.h"
#include "helper/SrtReader.h"
#include "media/SubtitleFileReader.h"

#include <cstdint>
#include <limits>

namespace {

// What 64-bit microseconds hold, in milliseconds.
constexpr qint64 kLongestMs = std::numeric_limits<qint64>::max() / 1000;
// The editor reads times of day.
constexpr qint64 kDayUs = qint64(24) * 3600 * 1000 * 1000;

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
        // What the writer prints, the reader reads back as the same time.
        const SrtDocument again =
            SrtFormat::parse((SrtFormat::timeText(cue.startMs) + QStringLiteral(" --> ") +
                              SrtFormat::timeText(cue.endMs) + QStringLiteral("\nx\n"))
                                 .toUtf8());
        FUZZ_CHECK(again.cues.size() == 1 && again.cues.at(0).startMs == cue.startMs &&
                   again.cues.at(0).endMs == cue.endMs);
    }

    QString error;
    const SubtitleBlockList blocks = SrtReader::parse(bytes, &error);
    for (const SubtitleBlock &block : blocks)
        FUZZ_CHECK(inRange(block.startMs, kLongestMs) && inRange(block.endMs, kLongestMs));
    // A problem in the shared reader is a refused block in the helper.
    FUZZ_CHECK(document.problems.isEmpty() || !error.isEmpty());

    for (const auto format : {SubtitleFileReader::Srt, SubtitleFileReader::WebVtt}) {
        for (const SubtitleCue &cue : SubtitleFileReader::parse(bytes, format))
            FUZZ_CHECK(inRange(cue.start, kDayUs) && inRange(cue.end, kDayUs));
    }
    return 0;
}
