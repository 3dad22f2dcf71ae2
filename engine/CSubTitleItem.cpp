#include "engine/CSubTitleItem.h"

#include "engine/CMediaManagerInterface.h"
#include "engine/ItemJson.h"

#include <cjson/cJSON.h>

#include <cstring>

namespace VESDKManager {

CSubTitleItem::CSubTitleItem(int)
{
    MediaType = 2;
}

CSubTitleItem::~CSubTitleItem() = default;

bool CSubTitleItem::readItem4Json(const std::string &json, JsonFields fields)
{
    return readNestedItem4Json(json, 2, fields, [&](const cJSON *member) {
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
    cJSON *root = cJSON_CreateObject();
    cJSON_AddStringToObject(root, "CBaseContext", CItemBaseInterface::getItem4Json().c_str());
    cJSON_AddStringToObject(root, "text", text.c_str());
    cJSON_AddStringToObject(root, "transtate_text", transtate_text.c_str());
    cJSON_AddStringToObject(root, "transtate_lang", transtate_lang.c_str());
    const std::string printed = ItemJson::print(root);
    cJSON_Delete(root);
    return printed;
}

void CSubTitleItem::Init(VDstData *format, int)
{
    DstData = format;
    m_inited = true;
}

void CSubTitleItem::UnInit()
{
    m_inited = false;
}

} // namespace VESDKManager
