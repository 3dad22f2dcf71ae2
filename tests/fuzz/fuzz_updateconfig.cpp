// The update configuration, fetched from the maker's server by the daily
// update check and by "Check update". It is parsed only within the size and
// nesting limits, and what it offers holds together.
#include "FuzzCheck.h"

#include "common/OutsideXml.h"
#include "common/QCommonUtils.h"
#include "dialogs/UpdateConfig.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const bool withinLimits = OutsideXml::checkLimits(bytes, nullptr);
    for (const bool automatic : {false, true}) {
        UpdateConfig config;
        QString error;
        const bool read = config.readBytes(bytes, automatic, "ZH", &error);
        FUZZ_CHECK(!read || withinLimits);
        FUZZ_CHECK(read || (error.size() > 0 && config.items().isEmpty() &&
                            config.chosenVersion() == "0.0.0"));
        // Newest first, and the offered item is the one of the offered version.
        for (int i = 1; i < config.items().size(); ++i)
            FUZZ_CHECK(MyQtCustom::QCommonUtils::VersionToInt(config.items().at(i - 1).Ver) >=
                       MyQtCustom::QCommonUtils::VersionToInt(config.items().at(i).Ver));
        const VerItem *offered = config.offeredItem();
        FUZZ_CHECK(!offered || offered->Ver == config.chosenVersion());
    }
    return 0;
}
