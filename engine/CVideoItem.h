#pragma once

#include "codec/MyEncoder.h"
#include "engine/CVideoItemInterface.h"
#include "engine/MyClsLock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VESDKManager {

// A video or audio file on a track. While the item is initialised it owns a
// decoder of the codec library that delivers its pictures and sound in the
// timeline's output format.
class CVideoItem : public CVideoItemInterface
{
public:
    CVideoItem();
    ~CVideoItem() override;

    int64_t getMediaStartOffset() override;
    int64_t getMediaDuration() override;
    std::string getItem4Json() override;
    void setThumbName(std::string name) override;
    void setFileName(std::string name) override;
    std::string getThumbName() override;
    std::string getFileName() override;
    void Init(VDstData *format, int mode) override;
    void UnInit() override;
    void ProcessVideo(uint8_t *frame, int64_t time) override;
    void ProcessAudio(uint8_t *buffer, int bytes, int64_t time) override;
    void Seek(int64_t position) override;
    void NextFrame() override;
    bool IsEOF() override;
    bool coversFrame(int64_t time) override;
    PlanesDrawn ProcessPlanes(YuvFrame &frame, int64_t time, bool *stale) override;

    MyUtilsDecoder::VACoderINFO *getMediaInfo() override;
    void setMediaDisable(int video, int audio) override;
    void getMediaDisable(int *video, int *audio) override;
    void setMediaMinPos(int64_t pos) override;
    void setMediaMaxPos(int64_t pos) override;
    void setMediaStartOffset(int64_t offset) override;
    int64_t getMediaMinPos() override;
    int64_t getMediaMaxPos() override;
    void setAjustAudio(int volume, int fadeIn, int fadeOut, int fourth) override;
    void getAjustAudio(int *volume, int *fadeIn, int *fadeOut, int *fourth) override;
    void setMedia(std::string path, MyUtilsDecoder::VACoderINFO *info, int unused) override;

    // The decoder's current picture at the media's own size (Width x Height x
    // 4 bytes); true in every case, the buffer untouched without a decoder.
    bool getOrignalData(uint8_t *buffer);

protected:
    bool readItem4Json(const std::string &json, JsonFields fields) override;

private:
    void releaseDecoder();
    // Started, shown, on the timeline at `time` and not past its end.
    bool showsPictureAt(int64_t time);
    // The picture is the frame's size: it is drawn without fitting.
    bool fillsFrame() const;
    // Draws the current picture; true when it wrote every pixel of the frame.
    bool drawPicture(uint8_t *frame, int64_t time);

    std::string FileName;
    std::string ThumbName;
    int32_t VideoDisable = 0;
    int32_t AudioDisable = 0;
    MyUtilsDecoder::VACoderINFO m_info;
    int32_t m_audioFourth = 0;
    int32_t AudioFadeIn = 0;
    int32_t AudioFadeOut = 0;
    int32_t AudioVolume = 100;
    int64_t MediaMinPos = 0;
    int64_t MediaMaxPos = 0;
    int64_t m_startOffset = 0;
    MyClsLock m_lock;
    VDstData *m_format = nullptr;
    int32_t m_mode = 0;
    MyUtilsDecoder::VideoDecoderInterface *m_decoder = nullptr;
    // The media's picture when it has to be fitted into a frame of another size.
    std::vector<uint8_t> m_scratch;
    // coversFrame said yes: the next ProcessVideo writes the whole frame, if
    // need be by clearing it.
    bool m_coverPromised = false;
};

} // namespace VESDKManager
