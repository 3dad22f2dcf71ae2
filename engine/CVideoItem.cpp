/*
 * Implements a media item that decodes a file and draws its pictures and sound at timeline times.
 * Init opens a decoder with the timeline's output format, and UnInit or setMedia release it.
 * m_lock guards the decoder between the editor's thread and the engine's thread. coversFrame and
 * ProcessVideo form a pair: a yes from coversFrame obliges the next ProcessVideo to write every
 * pixel. Pictures of another size are fitted into the frame through m_scratch, and same-size
 * pictures can also be handed over as YUV planes. The settings can be read from JSON and written
 * back to JSON.
 */
#include "engine/CVideoItem.h"

#include "engine/CCodecLog.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/ItemJson.h"
#include "engine/SDKUtils.h"
#include "engine/VDstData.h"
#include "engine/YuvFrame.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace VESDKManager {

namespace {

using JsonPointer = ItemJson::Tree;

// A member without a key never matches.
bool keyIs(const cJSON *member, const char *key)
{
    return member->string && std::strcmp(member->string, key) == 0;
}

// Draws a picture of another size into the frame: scaled to fit inside it with
// its proportions kept, centred; the rest of the frame stays as it was.
void fitPicture(const uint8_t *picture, int pictureWidth, int pictureHeight, uint8_t *frame,
                int frameWidth, int frameHeight)
{
    // Example of a wide picture: 1920x1080 into a 1280x1024 frame gives a height of 1080×1280/1920
    // = 720, which fits, so top = (1024−720)/2 = 152 and left = 0.
    if (pictureWidth < 1 || pictureHeight < 1 || frameWidth < 1 || frameHeight < 1)
        return;
    int width = frameWidth;
    int height = int(int64_t(pictureHeight) * frameWidth / pictureWidth);
    // Example of a tall picture: 1080x1920 into 1280x720 would need a height of 2275, so the
    // height becomes 720, the width 1080×720/1920 = 405 and left = (1280−405)/2 = 437.
    if (height > frameHeight) {
        height = frameHeight;
        width = int(int64_t(pictureWidth) * frameHeight / pictureHeight);
    }
    width = std::max(1, width);
    height = std::max(1, height);
    const int left = (frameWidth - width) / 2;
    const int top = (frameHeight - height) / 2;
    // Pixels are copied as whole 32-bit words with nearest-neighbour sampling: each target row and
    // column maps back to a source index by proportion.
    const auto *source = reinterpret_cast<const uint32_t *>(picture);
    auto *target = reinterpret_cast<uint32_t *>(frame);
    for (int y = 0; y < height; ++y) {
        const int sourceY = int(int64_t(y) * pictureHeight / height);
        const uint32_t *sourceRow = source + size_t(sourceY) * size_t(pictureWidth);
        uint32_t *targetRow = target + size_t(top + y) * size_t(frameWidth) + size_t(left);
        for (int x = 0; x < width; ++x)
            targetRow[x] = sourceRow[int64_t(x) * pictureWidth / width];
    }
}

} // namespace

CVideoItemInterface *CVideoItemInterface::newInstance()
{
    return new CVideoItem();
}

CVideoItem::CVideoItem()
{
    MediaType = 0;
}

CVideoItem::~CVideoItem()
{
    releaseDecoder();
}

int64_t CVideoItem::getMediaStartOffset()
{
    return m_startOffset;
}

int64_t CVideoItem::getMediaDuration()
{
    // A MediaMaxPos of 0 or less means the whole media, as its information reports it.
    return MediaMaxPos > 0 ? MediaMaxPos : m_info.Duration;
}

bool CVideoItem::readItem4Json(const std::string &json, JsonFields fields)
{
    // When only times are requested, strings are skipped and only MediaMinPos and MediaMaxPos are
    // read from numbers.
    const bool all = fields == JsonFields::All;
    return readNestedItem4Json(json, 0, fields, [&](const cJSON *member) {
        if (cJSON_IsString(member)) {
            if (!all)
                return;
            if (keyIs(member, "FileName"))
                FileName = member->valuestring;
            else if (keyIs(member, "ThumbName"))
                ThumbName = member->valuestring;
            else if (keyIs(member, "Info"))
                SDKUtils::SetJson_VACoderINFO(&m_info, member->valuestring);
            return;
        }
        if (!cJSON_IsNumber(member))
            return;
        // The part of the media the item plays belongs to its times.
        if (keyIs(member, "MediaMinPos"))
            MediaMinPos = ItemJson::toInt64(member);
        else if (keyIs(member, "MediaMaxPos"))
            MediaMaxPos = ItemJson::toInt64(member);
        else if (!all)
            return;
        else if (keyIs(member, "VideoDisable"))
            VideoDisable = ItemJson::toInt32(member);
        else if (keyIs(member, "AudioDisable"))
            AudioDisable = ItemJson::toInt32(member);
        else if (keyIs(member, "AudioFadeIn"))
            AudioFadeIn = ItemJson::toInt32(member);
        else if (keyIs(member, "AudioFadeOut"))
            AudioFadeOut = ItemJson::toInt32(member);
        else if (keyIs(member, "AudioVolume"))
            AudioVolume = ItemJson::toInt32(member);
    });
}

std::string CVideoItem::getItem4Json()
{
    JsonPointer root(cJSON_CreateObject());
    cJSON *object = root.get();
    // The base item's own JSON is nested as a string value rather than as an object.
    cJSON_AddStringToObject(object, "CBaseContext", CItemBaseInterface::getItem4Json().c_str());
    cJSON_AddStringToObject(object, "FileName", FileName.c_str());
    cJSON_AddStringToObject(object, "ThumbName", ThumbName.c_str());
    cJSON_AddNumberToObject(object, "VideoDisable", VideoDisable);
    cJSON_AddNumberToObject(object, "AudioDisable", AudioDisable);
    cJSON_AddNumberToObject(object, "AudioFadeIn", AudioFadeIn);
    cJSON_AddNumberToObject(object, "AudioFadeOut", AudioFadeOut);
    cJSON_AddNumberToObject(object, "AudioVolume", AudioVolume);
    cJSON_AddNumberToObject(object, "MediaMinPos", static_cast<double>(MediaMinPos));
    cJSON_AddNumberToObject(object, "MediaMaxPos", static_cast<double>(MediaMaxPos));
    cJSON_AddStringToObject(object, "Info", SDKUtils::GetJson_VACoderINFO(&m_info).c_str());
    return ItemJson::print(object);
}

void CVideoItem::setThumbName(std::string name)
{
    CMediaManagerLock lock;
    ThumbName = name;
}

void CVideoItem::setFileName(std::string name)
{
    CMediaManagerLock lock;
    FileName = name;
}

std::string CVideoItem::getThumbName()
{
    return ThumbName;
}

std::string CVideoItem::getFileName()
{
    return FileName;
}

void CVideoItem::Init(VDstData *format, int mode)
{
    // Only MediaType 0 opens a decoder; any other type, or a null format, leaves the item
    // uninitialised.
    if (MediaType != 0 || !format)
        return;
    m_format = format;
    m_mode = mode;
    MyClsLockGuard guard(m_lock);
    MyUtilsDecoder::VDecoderParam param;
    param.VideoDisable = VideoDisable;
    param.AudioDisable = AudioDisable;
    param.StartOffset = m_startOffset;
    param.FrameRateDen = format->FrameRateDen;
    param.FrameRateNum = format->FrameRateNum;
    param.Width = m_info.Width;
    param.Height = m_info.Height;
    param.BitsPerSample = format->BitsPerSample;
    param.SampleRate = format->SampleRate;
    param.Channels = format->Channels;
    CCodecLog::install();
    m_decoder = MyUtilsDecoder::VideoDecoderInterface::newInstance();
    // A file that does not open has said why; its item plays as ended.
    if (m_decoder && m_decoder->OpenFile(FileName) == 0) {
        m_decoder->SetParam(&param);
        m_decoder->SetThreadCount(0);
        // Mode 0 is the preview; any other mode asks the decoder for full decoding.
        m_decoder->SetPreviewMode(mode == 0);
        if (!m_info.Rotation.empty())
            m_decoder->SetAutoRotate(1);
        m_decoder->Start();
    }
    m_inited = true;
}

void CVideoItem::releaseDecoder()
{
    MyClsLockGuard guard(m_lock);
    if (m_decoder) {
        m_decoder->Stop();
        MyUtilsDecoder::VideoDecoderInterface::delInstance(m_decoder);
        m_decoder = nullptr;
    }
}

void CVideoItem::UnInit()
{
    releaseDecoder();
    m_inited = false;
}

bool CVideoItem::IsEOF()
{
    MyClsLockGuard guard(m_lock);
    return m_decoder ? m_decoder->IsEOF() : true;
}

void CVideoItem::Seek(int64_t position)
{
    // An item with no decoder, or one that reports its end, ignores seeks and steps. IsEOF takes
    // and releases the lock before this method takes it again.
    if (IsEOF())
        return;
    MyClsLockGuard guard(m_lock);
    if (m_decoder)
        m_decoder->Seek(position);
}

void CVideoItem::NextFrame()
{
    if (IsEOF())
        return;
    MyClsLockGuard guard(m_lock);
    if (m_decoder)
        m_decoder->NextFrame();
}

bool CVideoItem::showsPictureAt(int64_t time)
{
    return m_inited && VideoDisable == 0 && isActiveAt(time) && !IsEOF();
}

bool CVideoItem::fillsFrame() const
{
    return m_format && m_format->Width == m_info.Width && m_format->Height == m_info.Height;
}

bool CVideoItem::coversFrame(int64_t time)
{
    if (MediaType != 0 || !fillsFrame() || !showsPictureAt(time))
        return false;
    // Sets the obligation that ProcessVideo must honour; it is only set when the picture is the
    // frame's size.
    m_coverPromised = true;
    return true;
}

void CVideoItem::ProcessVideo(uint8_t *frame, int64_t time)
{
    // The promise is consumed on every call, so it applies to exactly one frame.
    const bool promised = m_coverPromised;
    m_coverPromised = false;
    if (!drawPicture(frame, time) && promised && frame && m_format) {
        // No picture after all (the stream ended before the sound): the frame
        // was not cleared for us, so it is cleared here.
        std::memset(frame, 0, size_t(m_format->Width) * size_t(m_format->Height) * 4);
    }
}

bool CVideoItem::drawPicture(uint8_t *frame, int64_t time)
{
    if (!frame || !showsPictureAt(time))
        return false;
    // Taken although the editor only reads here: it may release the decoder
    // (UnInit from the GUI thread) while the engine's thread draws.
    MyClsLockGuard guard(m_lock);
    if (!m_decoder)
        return false;
    // With no format known, the picture is written at the media's own size.
    const int width = m_info.Width;
    const int height = m_info.Height;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (!m_format || (m_format->Width == width && m_format->Height == height))
        return m_decoder->GetPicture(frame, int(bytes));
    m_scratch.resize(bytes);
    if (m_decoder->GetPicture(m_scratch.data(), int(bytes)))
        fitPicture(m_scratch.data(), width, height, frame, m_format->Width, m_format->Height);
    // A fitted picture leaves the bands round it as they were.
    return false;
}

CItemBaseInterface::PlanesDrawn CVideoItem::ProcessPlanes(YuvFrame &frame, int64_t time,
                                                          bool *stale)
{
    // Unsupported tells the caller to fall back to 32-bit drawing; Nothing means the item shows no
    // picture at this time.
    if (MediaType != 0)
        return PlanesDrawn::Unsupported;
    if (!showsPictureAt(time))
        return PlanesDrawn::Nothing;
    MyClsLockGuard guard(m_lock);
    if (!m_decoder)
        return PlanesDrawn::Nothing;
    // Only a picture that fills the frame as it is stored; one to be fitted,
    // turned or converted is drawn in 32 bits.
    if (!fillsFrame())
        return PlanesDrawn::Unsupported;
    const uint8_t *planes[3] = {nullptr, nullptr, nullptr};
    int strides[3] = {0, 0, 0};
    if (!m_decoder->GetPicturePlanes(planes, strides))
        return PlanesDrawn::Unsupported;
    frame.copyFrom(planes, strides, m_info.Width, m_info.Height);
    // stale is cleared only when planes were copied; every other result leaves it as the caller
    // set it.
    if (stale)
        *stale = false;
    return PlanesDrawn::Drawn;
}

void CVideoItem::ProcessAudio(uint8_t *buffer, int bytes, int64_t time)
{
    // The decoder's audio is read even when AudioDisable is 1, and then the buffer is silenced.
    if (!buffer || bytes <= 0 || IsEOF() || !isActiveAt(time) || !m_inited)
        return;
    MyClsLockGuard guard(m_lock);
    if (m_decoder)
        m_decoder->GetAudio(buffer, bytes);
    if (AudioDisable == 1)
        std::memset(buffer, 0, size_t(bytes));
}

MyUtilsDecoder::VACoderINFO *CVideoItem::getMediaInfo()
{
    return &m_info;
}

void CVideoItem::setMediaDisable(int video, int audio)
{
    CMediaManagerLock lock;
    // Both flags change inside one begin/end pair under the manager's lock.
    beginParamChange();
    VideoDisable = video;
    AudioDisable = audio;
    endParamChange();
}

void CVideoItem::getMediaDisable(int *video, int *audio)
{
    if (video)
        *video = VideoDisable;
    if (audio)
        *audio = AudioDisable;
}

void CVideoItem::setMediaMinPos(int64_t pos)
{
    CMediaManagerLock lock;
    MediaMinPos = pos;
}

void CVideoItem::setMediaMaxPos(int64_t pos)
{
    CMediaManagerLock lock;
    MediaMaxPos = pos;
}

void CVideoItem::setMediaStartOffset(int64_t offset)
{
    CMediaManagerLock lock;
    m_startOffset = offset;
}

int64_t CVideoItem::getMediaMinPos()
{
    return MediaMinPos;
}

int64_t CVideoItem::getMediaMaxPos()
{
    return MediaMaxPos;
}

void CVideoItem::setAjustAudio(int volume, int fadeIn, int fadeOut, int fourth)
{
    CMediaManagerLock lock;
    beginParamChange();
    AudioVolume = volume;
    AudioFadeIn = fadeIn;
    AudioFadeOut = fadeOut;
    m_audioFourth = fourth;
    endParamChange();
}

void CVideoItem::getAjustAudio(int *volume, int *fadeIn, int *fadeOut, int *fourth)
{
    if (volume)
        *volume = AudioVolume;
    if (fadeIn)
        *fadeIn = AudioFadeIn;
    if (fadeOut)
        *fadeOut = AudioFadeOut;
    if (fourth)
        *fourth = m_audioFourth;
}

void CVideoItem::setMedia(std::string path, MyUtilsDecoder::VACoderINFO *info, int unused)
{
    (void)unused;
    // The decoder is released before the manager's lock is taken, and the item must be initialised
    // again afterwards.
    UnInit();
    CMediaManagerLock lock;
    FileName = path;
    if (info)
        m_info = *info;
    // Sizes are clamped to at least 1, so frame byte counts and fitPicture's divisions never work
    // with a zero size.
    m_info.Width = std::max(1, m_info.Width);
    m_info.Height = std::max(1, m_info.Height);
    // A media without a video stream starts with its video disabled, and likewise for audio.
    VideoDisable = m_info.bVideoStream == 0 ? 1 : 0;
    AudioDisable = m_info.bAudioStream == 0 ? 1 : 0;
    TimeLineStartPos = 0;
    ShowIndex = 0;
    m_inited = false;
    m_audioFourth = 0;
    AudioFadeIn = 0;
    AudioFadeOut = 0;
    AudioVolume = 100;
}

bool CVideoItem::getOrignalData(uint8_t *buffer)
{
    MyClsLockGuard guard(m_lock);
    if (m_decoder && buffer)
        m_decoder->GetPicture(buffer, m_info.Width * m_info.Height * 4);
    return true;
}

} // namespace VESDKManager
