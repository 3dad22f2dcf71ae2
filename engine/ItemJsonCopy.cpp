/*
 * Snapshots an item so that its JSON can be built later. A subtitle's fields are copied, and
 * text() assembles them again through the same baseJson and subtitleJson builders. Any other item
 * is printed at once through getItem4Json and kept as text.
 */
#include "engine/ItemJsonCopy.h"

#include "engine/CSubTitleItem.h"

namespace VESDKManager {

ItemJsonCopy::ItemJsonCopy(CItemBaseInterface *item)
{
    // A null item leaves a copy that is not a subtitle and whose text is empty.
    if (!item)
        return;
    auto *subtitle = dynamic_cast<CSubTitleItem *>(item);
    if (!subtitle) {
        m_text = item->getItem4Json();
        return;
    }
    m_subtitle = true;
    m_mediaType = subtitle->MediaType;
    m_start = subtitle->TimeLineStartPos;
    m_end = subtitle->TimeLineEndPos;
    m_showIndex = subtitle->ShowIndex;
    m_text = subtitle->text;
    m_translation = subtitle->transtate_text;
    m_language = subtitle->transtate_lang;
}

std::string ItemJsonCopy::text() const
{
    if (!m_subtitle)
        return m_text;
    return CSubTitleItem::subtitleJson(
        CItemBaseInterface::baseJson(m_mediaType, m_start, m_end, m_showIndex), m_text,
        m_translation, m_language);
}

} // namespace VESDKManager
