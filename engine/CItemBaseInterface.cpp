#include "engine/CItemBaseInterface.h"

#include "engine/CItemlistInterface.h"
#include "engine/EngineUtils.h"
#include "engine/ItemJson.h"

#include <cjson/cJSON.h>

#include <cstring>

namespace VESDKManager {

namespace {

std::atomic<int32_t> g_itemIdCounter{0};

} // namespace

CItemBaseInterface::CItemBaseInterface() : id(++g_itemIdCounter) {}

CItemBaseInterface::~CItemBaseInterface() = default;

int64_t CItemBaseInterface::getMediaStartOffset()
{
    return 0;
}

int64_t CItemBaseInterface::getMediaDuration()
{
    return 0;
}

void CItemBaseInterface::reservedOperation1() {}

void CItemBaseInterface::reservedOperation2() {}

bool CItemBaseInterface::setItem4Json(std::string json)
{
    cJSON *root = cJSON_ParseWithLength(json.data(), json.size());
    if (!root)
        return false;
    // A kind named twice is as unreadable as broken JSON: nothing changes.
    if (ItemJson::countKey(root, "MediaType") > 1) {
        cJSON_Delete(root);
        return false;
    }
    for (const cJSON *member = root->child; member; member = member->next) {
        if (!member->string || !cJSON_IsNumber(member))
            continue;
        if (std::strcmp(member->string, "MediaType") == 0)
            MediaType = ItemJson::toInt32(member);
        else if (std::strcmp(member->string, "TimeLineStartPos") == 0)
            TimeLineStartPos = ItemJson::toInt64(member);
        else if (std::strcmp(member->string, "TimeLineEndPos") == 0)
            TimeLineEndPos = ItemJson::toInt64(member);
        else if (std::strcmp(member->string, "Index") == 0)
            ShowIndex = ItemJson::toInt32(member);
    }
    cJSON_Delete(root);
    if (m_ownerList)
        m_ownerList->SortListItems();
    return true;
}

std::string CItemBaseInterface::getItem4Json()
{
    cJSON *root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "MediaType", MediaType);
    cJSON_AddNumberToObject(root, "TimeLineStartPos", static_cast<double>(TimeLineStartPos));
    cJSON_AddNumberToObject(root, "TimeLineEndPos", static_cast<double>(TimeLineEndPos));
    cJSON_AddNumberToObject(root, "Index", ShowIndex);
    const std::string text = ItemJson::print(root);
    cJSON_Delete(root);
    return text;
}

void CItemBaseInterface::setThumbName(std::string) {}

void CItemBaseInterface::setFileName(std::string) {}

std::string CItemBaseInterface::getThumbName()
{
    return std::string();
}

std::string CItemBaseInterface::getFileName()
{
    return std::string();
}

bool CItemBaseInterface::isInited()
{
    return m_inited;
}

bool CItemBaseInterface::isActiveAt(int64_t time)
{
    return TimeLineStartPos <= time && time <= TimeLineEndPos;
}

void CItemBaseInterface::Init(VDstData *, int) {}

void CItemBaseInterface::UnInit() {}

void CItemBaseInterface::ProcessVideo(uint8_t *, int64_t) {}

void CItemBaseInterface::ProcessAudio(uint8_t *, int, int64_t) {}

void CItemBaseInterface::Seek(int64_t) {}

void CItemBaseInterface::NextFrame() {}

bool CItemBaseInterface::IsEOF()
{
    return false;
}

void CItemBaseInterface::beginParamChange() {}

void CItemBaseInterface::endParamChange() {}

void CItemBaseInterface::blendVideo(uint8_t *, int, int, int, uint8_t *, int, int) {}

bool CItemBaseInterface::coversFrame(int64_t)
{
    return false;
}

CItemBaseInterface::PlanesDrawn CItemBaseInterface::ProcessPlanes(YuvFrame &, int64_t, bool *)
{
    return PlanesDrawn::Unsupported;
}

int CItemBaseInterface::setTimeLineStartPos(int64_t pos)
{
    beginParamChange();
    TimeLineStartPos = pos;
    endParamChange();
    if (m_ownerList)
        m_ownerList->SortListItems();
    return RefreshTimelineDuration();
}

int CItemBaseInterface::setTimeLineEndPos(int64_t pos)
{
    beginParamChange();
    TimeLineEndPos = pos;
    endParamChange();
    return RefreshTimelineDuration();
}

void CItemBaseInterface::setShowIndex(int index)
{
    beginParamChange();
    ShowIndex = index;
    endParamChange();
}

} // namespace VESDKManager
