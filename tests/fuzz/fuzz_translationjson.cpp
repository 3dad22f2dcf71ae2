// The helper program's translation result turned into SRT text. The first
// byte picks the layout; the rest is the JSON. Times beyond the time type
// must be refused (the undefined-behaviour checks catch a wrapping cast).
#include "FuzzCheck.h"

#include "tools/TranslationJsonReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0] % 3;
    const QByteArray json = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1),
                                                    static_cast<int>(size - 1));
    QByteArray srt;
    QString error;
    if (!TranslationJsonReader::toSrt(json, mode, &srt, &error)) {
        FUZZ_CHECK(!error.isEmpty() && srt.isEmpty());
        return 0;
    }
    FUZZ_CHECK(srt.startsWith("\xEF\xBB\xBF"));
    return 0;
}
