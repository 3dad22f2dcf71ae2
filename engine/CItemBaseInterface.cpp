/*
 * Implements the behaviour shared by timeline items: a process-wide increasing id, reading and
 * writing the base object of the item JSON, and setters that change an item's span or show index
 * while the preview and export threads may be reading it. Readers parse the text first and take
 * the media manager's lock only to store the values, then re-sort the owning list. Setters bracket
 * each change with beginParamChange and endParamChange under the same lock, and refresh the
 * timeline duration after releasing it. The rendering operations here are empty or report nothing
 * drawn, and derived items override them.
 */
#include "engine/CItemBaseInterface.h"

#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/EngineUtils.h"
#include "engine/ItemJson.h"
#include "engine/JsonTextWriter.h"

#include <cjson/cJSON.h>

#include <cstring>
#include <memory>

namespace VESDKManager {

namespace {

using JsonPointer = ItemJson::Tree;

std::atomic<int32_t> g_itemIdCounter{0};

} // namespace

// Ids start at 1 and each new item takes the next value, from any thread.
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
    // Goes through the virtual reader, so a derived item's override reads its own layout.
    return readItem4Json(json, JsonFields::All);
}

bool CItemBaseInterface::setTimes4Json(std::string json)
{
    if (!readItem4Json(json, JsonFields::Times))
        return false;
    // After the lock is given back: the refresh walks the lists under it.
    RefreshTimelineDuration();
    return true;
}

bool CItemBaseInterface::readItem4Json(const std::string &json, JsonFields fields)
{
    // cJSON_ParseWithLength takes the length, so the text need not end with a null byte.
    const JsonPointer root(cJSON_ParseWithLength(json.data(), json.size()));
    // A kind named twice is as unreadable as broken JSON: nothing changes.
    if (!root || ItemJson::countKey(root.get(), "MediaType") > 1)
        return false;
    CMediaManagerLock lock;
    readBaseObject(root.get(), fields);
    // Re-sorted after every read; the list skips the sort when it is already in order.
    sortOwnerList();
    return true;
}

bool CItemBaseInterface::readNestedItem4Json(const std::string &json, int32_t kind,
                                             JsonFields fields,
                                             const std::function<void(const cJSON *)> &own)
{
    const JsonPointer root(cJSON_ParseWithLength(json.data(), json.size()));
    // The class fixes the kind: a text naming another kind (or one twice) is
    // refused whole, so a media item can never turn into a subtitle line.
    if (!root || !ItemJson::kindAgrees(root.get(), kind))
        return false;
    CMediaManagerLock lock;
    bool baseRead = false;
    for (const cJSON *member = root->child; member; member = member->next) {
        if (member->string && std::strcmp(member->string, "CBaseContext") == 0) {
            // A CBaseContext that is not a string is skipped, yet the call still returns true.
            if (cJSON_IsString(member) && member->valuestring) {
                const JsonPointer base(cJSON_Parse(member->valuestring));
                // A base object that does not parse changes nothing, as before.
                if (base) {
                    readBaseObject(base.get(), fields);
                    baseRead = true;
                }
            }
        } else if (own) {
            own(member);
        }
    }
    // Only a base object that was read can have moved the item, so only then is the list
    // re-sorted.
    if (baseRead)
        sortOwnerList();
    return true;
}

void CItemBaseInterface::readBaseObject(const cJSON *object, JsonFields fields)
{
    for (const cJSON *member = object->child; member; member = member->next) {
        // Members that are not numbers are skipped, so "TimeLineStartPos": "5" leaves the start
        // unchanged.
        if (!member->string || !cJSON_IsNumber(member))
            continue;
        // The key "Index" fills ShowIndex. With JsonFields::Times only the two times are taken,
        // and MediaType and ShowIndex keep their values.
        if (std::strcmp(member->string, "TimeLineStartPos") == 0)
            TimeLineStartPos = ItemJson::toInt64(member);
        else if (std::strcmp(member->string, "TimeLineEndPos") == 0)
            TimeLineEndPos = ItemJson::toInt64(member);
        else if (fields == JsonFields::Times)
            continue;
        else if (std::strcmp(member->string, "MediaType") == 0)
            MediaType = ItemJson::toInt32(member);
        else if (std::strcmp(member->string, "Index") == 0)
            ShowIndex = ItemJson::toInt32(member);
    }
}

void CItemBaseInterface::sortOwnerList()
{
    // Under the manager's lock: the list's own lock comes second, as in the
    // timeline engine's walks.
    if (m_ownerList)
        m_ownerList->SortListItems();
}

std::string CItemBaseInterface::getItem4Json()
{
    // Written in the order MediaType, TimeLineStartPos, TimeLineEndPos, Index; readBaseObject
    // accepts the members in any order.
    return baseJson(MediaType, TimeLineStartPos, TimeLineEndPos, ShowIndex);
}

std::string CItemBaseInterface::baseJson(int32_t mediaType, int64_t start, int64_t end,
                                         int32_t showIndex)
{
    std::string text;
    text.reserve(128);
    JsonTextWriter json(&text);
    json.beginObject();
    json.key("MediaType");
    json.value(double(mediaType));
    json.key("TimeLineStartPos");
    json.value(static_cast<double>(start));
    json.key("TimeLineEndPos");
    json.value(static_cast<double>(end));
    json.key("Index");
    json.value(double(showIndex));
    json.endObject();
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
    // Both ends count: an item spanning 0 to 4000000 is active at 4000000 as well as at 0.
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
    {
        // The braces release the lock before RefreshTimelineDuration, for the reason given in
        // setTimes4Json.
        CMediaManagerLock lock;
        beginParamChange();
        TimeLineStartPos = pos;
        endParamChange();
        // The owning list is ordered by start, so a new start may move the item.
        sortOwnerList();
    }
    return RefreshTimelineDuration();
}

int CItemBaseInterface::setTimeLineEndPos(int64_t pos)
{
    {
        CMediaManagerLock lock;
        beginParamChange();
        TimeLineEndPos = pos;
        endParamChange();
        // The order stays, but what the list worked out from its items does not.
        if (m_ownerList)
            m_ownerList->ItemTimesChanged();
    }
    return RefreshTimelineDuration();
}

void CItemBaseInterface::setShowIndex(int index)
{
    // The show index is not the sort key, so neither the list order nor the duration changes.
    CMediaManagerLock lock;
    beginParamChange();
    ShowIndex = index;
    endParamChange();
}

} // namespace VESDKManager
