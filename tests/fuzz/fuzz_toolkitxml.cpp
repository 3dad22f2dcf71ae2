// Toolkit list and description files and archive listings, all of which
// come from the maker's server. The readers accept only what passed the
// size and nesting checks.
#include "FuzzCheck.h"

#include "common/OutsideXml.h"
#include "toolkit/ToolKitArchive.h"
#include "toolkit/ToolKitRecord.h"
#include "toolkit/ToolKitXml.h"

#include <QStringList>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const bool withinLimits = OutsideXml::checkLimits(bytes, nullptr);
    QStringList entries;
    QString error;
    FUZZ_CHECK(!ToolKitXml::readList(bytes, &entries, &error) || withinLimits);
    ToolKitRecord record;
    FUZZ_CHECK(!ToolKitXml::readDescription(bytes, &record, &error) || withinLimits);

    // An accepted listing names entries that stay inside the unpack folder.
    if (ToolKitArchive::checkListing(QString::fromUtf8(bytes), &entries, &error)) {
        FUZZ_CHECK(!entries.isEmpty());
        for (const QString &entry : qAsConst(entries))
            FUZZ_CHECK(!entry.startsWith(QLatin1Char('/')) &&
                       !entry.split(QLatin1Char('/')).contains(QStringLiteral("..")));
    }
    return 0;
}
