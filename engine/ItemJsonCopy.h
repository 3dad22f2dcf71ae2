#pragma once

#include <cstdint>
#include <string>

namespace VESDKManager {

class CItemBaseInterface;

// An item's JSON text as it stands now, to be printed later on any thread,
// while the editor goes on changing or deleting the item. A subtitle keeps
// copies of its values, which are quick to take; any other item keeps its
// printed text.
class ItemJsonCopy
{
public:
    explicit ItemJsonCopy(CItemBaseInterface *item);

    // What the item's getItem4Json gave when the copy was taken.
    std::string text() const;

private:
    bool m_subtitle = false;
    int32_t m_mediaType = 0;
    int64_t m_start = 0;
    int64_t m_end = 0;
    int32_t m_showIndex = 0;
    // A subtitle's words; for any other item, its whole text.
    std::string m_text;
    std::string m_translation;
    std::string m_language;
};

} // namespace VESDKManager
