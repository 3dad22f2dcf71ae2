#include "engine/CSubTitleItem.h"

#include "engine/ItemJson.h"

#include <cjson/cJSON.h>

#include <cstring>

namespace VESDKManager {

CSubTitleItem::CSubTitleItem(int)
{
    MediaType = 2;
}

CSubTitleItem::~CSubTitleItem() = default;

bool CSubTitleItem::setItem4Json(std::string json)
{
    cJSON *root = cJSON_ParseWithLength(json.data(), json.size());
    if (!root)
        return false;
    // The class fixes the kind: a text naming another kind (or one twice) is
    // refused whole, so a media item can never turn into a subtitle line.
    if (!ItemJson::kindAgrees(root, 2)) {
        cJSON_Delete(root);
        return false;
    }
    for (const cJSON *member = root->child; member; member = member->next) {
        if (!member->string || !cJSON_IsString(member) || !member->valuestring)
            continue;
        if (std::strcmp(member->string, "CBaseContext") == 0)
            CItemBaseInterface::setItem4Json(member->valuestring);
        else if (std::strcmp(member->string, "text") == 0)
            text = member->valuestring;
        else if (std::strcmp(member->string, "transtate_text") == 0)
            transtate_text = member->valuestring;
        else if (std::strcmp(member->string, "transtate_lang") == 0)
            transtate_lang = member->valuestring;
    }
    cJSON_Delete(root);
    return true;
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
