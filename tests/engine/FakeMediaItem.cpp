// Stands in for the decoder-backed media item in test programs built while the
// engine has none, so the track list's media paths can be exercised.
#include "engine/CVideoItemInterface.h"

#include <cjson/cJSON.h>

#include <cstring>

namespace {

// Keeps only what can be read back (disable flags, path, coder info); the position and
// audio-adjust setters discard their values, and their getters return 0.
class FakeMediaItem : public VESDKManager::CVideoItemInterface
{
public:
    FakeMediaItem() { MediaType = 0; }

    MyUtilsDecoder::VACoderINFO *getMediaInfo() override { return &m_info; }
    void setMediaDisable(int video, int audio) override
    {
        m_video = video;
        m_audio = audio;
    }
    void getMediaDisable(int *video, int *audio) override
    {
        *video = m_video;
        *audio = m_audio;
    }
    void setMediaMinPos(int64_t) override {}
    void setMediaMaxPos(int64_t) override {}
    void setMediaStartOffset(int64_t) override {}
    int64_t getMediaMinPos() override { return 0; }
    int64_t getMediaMaxPos() override { return 0; }
    void setAjustAudio(int, int, int, int) override {}
    void getAjustAudio(int *, int *, int *, int *) override {}
    void setMedia(std::string path, MyUtilsDecoder::VACoderINFO *info, int) override
    {
        m_path = path;
        // A null info keeps the coder info already held.
        if (info)
            m_info = *info;
    }
    std::string getFileName() override { return m_path; }
    // Returns false only when the text is not JSON. Each string member named "CBaseContext" goes
    // to the base class; all other members are ignored.
    bool setItem4Json(std::string json) override
    {
        cJSON *root = cJSON_Parse(json.c_str());
        if (!root)
            return false;
        for (const cJSON *member = root->child; member; member = member->next) {
            if (member->string && std::strcmp(member->string, "CBaseContext") == 0 &&
                cJSON_IsString(member))
                CItemBaseInterface::setItem4Json(member->valuestring);
        }
        // The tree is deleted only after the base class has used valuestring, which points into
        // it.
        cJSON_Delete(root);
        return true;
    }

private:
    MyUtilsDecoder::VACoderINFO m_info;
    std::string m_path;
    int m_video = 0;
    int m_audio = 0;
};

} // namespace

// Every media item the engine asks for through newInstance is this fake.
VESDKManager::CVideoItemInterface *VESDKManager::CVideoItemInterface::newInstance()
{
    return new FakeMediaItem;
}
