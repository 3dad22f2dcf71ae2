// Item texts as a project file holds them: whatever the bytes, reading must
// not crash, an item never takes another class's kind, a text naming one kind
// is read by that class alone, and what an item writes reads back the same.

#include "engine/CSubTitleItem.h"
#include "engine/CVideoItem.h"
#include "engine/SDKUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace VESDKManager;

namespace {

void check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "item text: %s\n", what);
        std::abort();
    }
}

// `again` is a fresh item of the same class.
void checkRoundTrip(CItemBaseInterface &item, CItemBaseInterface &&again)
{
    const std::string written = item.getItem4Json();
    check(again.setItem4Json(written), "an item's own text is refused");
    check(again.getItem4Json() == written, "an item's own text reads back different");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const int kind = SDKUtils::GetJson_MediaType(text);
    SDKUtils::GetJson_MediaType2(text);

    CSubTitleItem subtitle(0);
    const bool subtitleRead = subtitle.setItem4Json(text);
    CVideoItem media;
    const bool mediaRead = media.setItem4Json(text);
    check(subtitle.MediaType == 2 && media.MediaType == 0, "an item changed its kind");
    check(!(kind == 0 && subtitleRead), "a media text was read as a subtitle");
    check(!(kind == 2 && mediaRead), "a subtitle text was read as media");
    if (subtitleRead)
        checkRoundTrip(subtitle, CSubTitleItem(0));
    if (mediaRead)
        checkRoundTrip(media, CVideoItem());

    MyUtilsDecoder::VACoderINFO info;
    SDKUtils::SetJson_VACoderINFO(&info, text);
    return 0;
}
