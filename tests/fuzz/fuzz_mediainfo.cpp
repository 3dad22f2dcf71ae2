// What the media tool prints about an input file; a file's own metadata
// (titles, tags) is part of that text, so it is outside input too.
#include "FuzzCheck.h"

#include "tools/MediaInfoReport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
    MediaInfoReport report;
    QString problem;
    const bool wellFormed = MediaInfoReport::parse(text, &report, &problem);
    FUZZ_CHECK(wellFormed == problem.isEmpty());
    FUZZ_CHECK(!report.duration || *report.duration >= 0);
    FUZZ_CHECK(!report.width || *report.width >= 0);
    FUZZ_CHECK(!report.height || *report.height >= 0);
    FUZZ_CHECK(report.audioStreamCount >= 0);
    return 0;
}
