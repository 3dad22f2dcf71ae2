/*
 * Holds one subtitle's texts and their JSON form. Reading fills the texts from the nested item
 * object. Writing wraps the printed base object with the texts. The editor's setters change the
 * texts under the media manager's lock, and Init only records the output format.
 */
#include "engine/CSubTitleItem.h"

#include "engine/CMediaManagerInterface.h"
#include "engine/JsonTextWriter.h"

#include <cjson/cJSON.h>

#include <cstring>

namespace VESDKManager {

CSubTitleItem::CSubTitleItem(int)
{
    // Set the same for every subtitle item; the constructor's argument is ignored.
    MediaType = 2;
}

CSubTitleItem::~CSubTitleItem() = default;

bool CSubTitleItem::readItem4Json(const std::string &json, JsonFields fields)
{
    return readNestedItem4Json(json, 2, fields, [&](const cJSON *member) {
        // Only string members are taken, and none when just the times are read; unknown keys and
        // non-string values leave the current texts unchanged.
        if (fields == JsonFields::Times || !member->string || !cJSON_IsString(member) ||
            !member->valuestring)
            return;
        if (std::strcmp(member->string, "text") == 0)
            text = member->valuestring;
        else if (std::strcmp(member->string, "transtate_text") == 0)
            transtate_text = member->valuestring;
        else if (std::strcmp(member->string, "transtate_lang") == 0)
            transtate_lang = member->valuestring;
    });
}

void CSubTitleItem::setText(const std::string &words)
{
    // Holding the lock keeps a preview or export drawing, which runs under it, from reading the
    // text while it changes.
    CMediaManagerLock lock;
    text = words;
}

void CSubTitleItem::setTranslation(const std::string &translation, const std::string &language)
{
    CMediaManagerLock lock;
    transtate_text = translation;
    transtate_lang = language;
}

std::string CSubTitleItem::getItem4Json()
{
    return subtitleJson(CItemBaseInterface::getItem4Json(), text, transtate_text, transtate_lang);
}

std::string CSubTitleItem::subtitleJson(const std::string &base, const std::string &text,
                                        const std::string &translation, const std::string &language)
{
    // A text with a zero byte is written up to it, as the item texts always were.
    std::string printed;
    // This is a capacity estimate only; the writer still appends past it when the output is
    // longer.
    printed.reserve(base.size() * 5 / 4 + text.size() + translation.size() + language.size() + 128);
    JsonTextWriter json(&printed);
    json.beginObject();
    json.key("CBaseContext");
    json.value(base);
    json.key("text");
    json.value(text.c_str());
    json.key("transtate_text");
    json.value(translation.c_str());
    json.key("transtate_lang");
    json.value(language.c_str());
    json.endObject();
    return printed;
}

void CSubTitleItem::Init(VDstData *format, int)
{
    DstData = format;
    m_inited = true;
}

void CSubTitleItem::UnInit()
{
    // DstData stays set; only the flag is cleared.
    m_inited = false;
}

} // namespace VESDKManager
