// Item texts as a saved project holds them. The item is made as the track
// list makes it, from the kind the text names; a text it accepts must leave
// the item of that kind, and what the item writes it must read again.
#include "FuzzCheck.h"

#include "engine/CSubTitleItem.h"
#include "engine/CVideoItemInterface.h"
#include "engine/SDKUtils.h"

#include <cstdint>
#include <memory>
#include <string>

using namespace VESDKManager;

namespace {

std::unique_ptr<CItemBaseInterface> makeItem(int kind)
{
    if (kind == 2)
        return std::make_unique<CSubTitleItem>(0);
    if (kind == 0)
        return std::unique_ptr<CItemBaseInterface>(CVideoItemInterface::newInstance());
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string json(reinterpret_cast<const char *>(data), size);
    const int kind = SDKUtils::GetJson_MediaType(json);
    const std::unique_ptr<CItemBaseInterface> item = makeItem(kind);
    if (!item || !item->setItem4Json(json))
        return 0;
    FUZZ_CHECK(item->MediaType == kind);

    const std::string written = item->getItem4Json();
    FUZZ_CHECK(SDKUtils::GetJson_MediaType(written) == kind);
    const std::unique_ptr<CItemBaseInterface> copy = makeItem(kind);
    FUZZ_CHECK(copy->setItem4Json(written));
    FUZZ_CHECK(copy->MediaType == kind && copy->getItem4Json() == written);
    return 0;
}
