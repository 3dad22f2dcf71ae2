// The SRT reading every subtitle reader shares, through the helper's view of
// it. Besides what the sanitizers find, a time that was read must be one the
// writer writes back and the reader reads again as the same time.
#include "helper/SrtReader.h"
#include "helper/SrtWriter.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const SubtitleBlockList blocks = SrtReader::parse(bytes);
    // Times are kept as microseconds elsewhere: milliseconds must fit that.
    const qint64 largest = std::numeric_limits<qint64>::max() / 1000;
    for (const SubtitleBlock &block : blocks) {
        if (block.startMs < 0 || block.endMs < 0 || block.startMs > largest ||
            block.endMs > largest)
            std::abort();
        const SubtitleBlockList again =
            SrtReader::parse(SrtWriter::toSrt({SubtitleBlock{1, block.startMs, block.endMs, {}}}));
        if (again.size() != 1 || again.at(0).startMs != block.startMs ||
            again.at(0).endMs != block.endMs)
            std::abort();
    }
    return 0;
}
