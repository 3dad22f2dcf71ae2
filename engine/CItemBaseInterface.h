#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace VESDKManager {

class CItemlistInterface;
struct VDstData;
struct YuvFrame;

// Common base of every timeline item (media and subtitle items): its id, kind,
// span on the timeline in microseconds, show index and owning track list, the
// operations the track list and the timeline engine call on any item, and the
// base object of the item JSON.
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
    bool m_inited = false;

private:
    CItemlistInterface *m_ownerList = nullptr;
};

} // namespace VESDKManager
