#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

struct cJSON;

namespace VESDKManager {

class CItemlistInterface;
struct VDstData;
struct YuvFrame;

// Common base of every timeline item (media and subtitle items): its id, kind,
// span on the timeline in microseconds, show index and owning track list, the
// operations the track list and the timeline engine call on any item, and the
// base object of the item JSON.
//
// The preview and export threads read the items under the media manager's
// lock. The editor writes them only through the setters here and in the
// derived items, which take that lock themselves; none of them may be called
// with the lock held.
class CItemBaseInterface
{
public:
    CItemBaseInterface();
    // Items are destroyed through this interface by their track list.
    virtual ~CItemBaseInterface();
    CItemBaseInterface(const CItemBaseInterface &) = delete;
    CItemBaseInterface &operator=(const CItemBaseInterface &) = delete;

    virtual int64_t getMediaStartOffset();
    virtual int64_t getMediaDuration();
    virtual void reservedOperation1();
    virtual void reservedOperation2();
    virtual bool setItem4Json(std::string json);
    virtual std::string getItem4Json();
    // The base object's text for these values, as the base's getItem4Json
    // writes it; callable on any thread, without an item.
    static std::string baseJson(int32_t mediaType, int64_t start, int64_t end,
                                int32_t showIndex);
    virtual void setThumbName(std::string name);
    virtual void setFileName(std::string name);
    virtual std::string getThumbName();
    virtual std::string getFileName();
    virtual bool isInited();
    virtual bool isActiveAt(int64_t time);
    virtual void Init(VDstData *format, int mode);
    virtual void UnInit();
    virtual void ProcessVideo(uint8_t *frame, int64_t time);
    virtual void ProcessAudio(uint8_t *buffer, int bytes, int64_t time);
    virtual void Seek(int64_t position);
    virtual void NextFrame();
    virtual bool IsEOF();
    virtual void beginParamChange();
    virtual void endParamChange();
    virtual void blendVideo(uint8_t *destination, int destinationStride, int x, int y,
                            uint8_t *source, int sourceStride, int height);
    // True when the next ProcessVideo at `time` writes every pixel of the frame,
    // so the frame need not be cleared first; an item that says so keeps its word.
    virtual bool coversFrame(int64_t time);

    // How an item took part in a frame composed in 4:2:0 planes.
    enum class PlanesDrawn { Drawn, Nothing, Unsupported };
    // Draws the item at `time` into the planes as ProcessVideo would into a
    // 32-bit frame. `stale`: nothing lies in the frame yet (its planes hold an
    // old picture); an item that draws clears or covers it and sets it false.
    // Unsupported: this item can only draw into 32-bit frames (the planes may
    // be half drawn; the caller composes the frame again the other way).
    virtual PlanesDrawn ProcessPlanes(YuvFrame &frame, int64_t time, bool *stale);

    // Store the time between the parameter-change brackets and refresh the
    // preview's duration (returning its result); a new start also re-sorts the
    // owning list.
    int setTimeLineStartPos(int64_t pos);
    int setTimeLineEndPos(int64_t pos);
    void setShowIndex(int index);
    // Only the times of an item text of this item's kind: the span on the
    // timeline and, for a media item, the part of its media it plays. The
    // rest of the text (the subtitle's words, the media's names) is not read.
    // Re-sorts the owning list and refreshes the preview's duration. False
    // for a text the item's setItem4Json would refuse; nothing changes then.
    bool setTimes4Json(std::string json);

    CItemlistInterface *getOwnerList() const { return m_ownerList; }
    void setOwnerList(CItemlistInterface *list) { m_ownerList = list; }

    // Read directly by the rest of the program. The two times are atomic because
    // the engine's worker threads read them while the editor moves items.
    const int64_t id;
    int32_t MediaType = 0; // 0 media item, 2 subtitle item
    std::atomic<int64_t> TimeLineStartPos{0};
    std::atomic<int64_t> TimeLineEndPos{0};
    int32_t ShowIndex = 0;

protected:
    // Which members an item text's reading takes.
    enum class JsonFields { All, Times };
    // Reads an item text into the item, under the media manager's lock, and
    // re-sorts the owning list when the span was read. The base reads a base
    // object; the derived items read their own object around a nested one.
    virtual bool readItem4Json(const std::string &json, JsonFields fields);
    // The reading of the items whose base object is nested as a text under
    // "CBaseContext": parses `json`, refuses a text of another kind, then
    // under the lock reads each base object and hands every other member to
    // `own`.
    bool readNestedItem4Json(const std::string &json, int32_t kind, JsonFields fields,
                             const std::function<void(const cJSON *member)> &own);

    bool m_inited = false;

private:
    // Reads a base object's members into the fields (the lock is held).
    void readBaseObject(const cJSON *object, JsonFields fields);
    void sortOwnerList();

    CItemlistInterface *m_ownerList = nullptr;
};

} // namespace VESDKManager
