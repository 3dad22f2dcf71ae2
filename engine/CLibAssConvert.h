#pragma once

#include "engine/CLibassConvert_Interface.h"
#include "engine/MyClsLock.h"

#include <QImage>
#include <QRect>

namespace VESDKManager {

class CSubTitleItem;

// The style holder behind CLibassConvert_Interface. It points at the current
// profile's records without owning them and writes ASS script text.
class CLibAssConvert : public CLibassConvert_Interface
{
public:
    // What one subtitle drawing reads from the holder, copied under `Lock` so
    // that a hand-over on the GUI thread never swaps the records mid-drawing.
    struct DrawingState
    {
        bool hasStyle = false;
        V4Style style;
        bool hasScriptInfo = false;
        ScriptInfo scriptInfo;
        int showMode = 0;
        std::string scriptInfoText;
        std::string styleText;
    };

    CLibAssConvert();

    void ProcessVideo(uint8_t *frame, int64_t time) override;
    void SetFrameSize(int width, int height) override;
    void SetParamChange() override;
    void SetFontsDir(std::string folder) override;
    void setAssParams(int profileId, ScriptInfo *scriptInfo,
                      std::vector<V4Style *> *styles) override;
    void ProcessTestImage(uint8_t *buffer, int width, int height) override;
    std::string ExporttoAssText() override;
    void setSubtitleShowMode(int mode) override;
    int getSubtitleShowMode() override;
    std::string convertScriptInfotoAssString() override;
    std::string convertV4StyletoAssString() override;

    DrawingState drawingState();
    // A copy of the current script information (with the decoration images);
    // false when no profile has been handed over.
    bool copyScriptInfo(ScriptInfo *out);

    // The show mode's choice between a subtitle's text and its translation.
    static std::string combineTexts(const std::string &text, const std::string &translation,
                                    int showMode);

    int Initlibass();
    void updateAssTrack();
    void updateTestAssTrack();
    void bend32bpp(uint8_t *buffer, int stride, int x, int y, int width, int height,
                   uint32_t colour);
    std::string convertTestAssString();
    std::string convertTestV4StyletoAssString();
    void ProcessBGImage(uint8_t *frame, int width, int height, int x, int y, int w, int h);
    void ProcessFrontImage(uint8_t *frame, int width, int height, int x, int y, int w, int h);

    int32_t ProfileID = 0;
    ScriptInfo *ScriptInfoPtr = nullptr;
    std::vector<V4Style *> *StylesPtr = nullptr;
    int32_t ShowMode = 0;
    int32_t PlayResX = 0;
    int32_t PlayResY = 0;
    MyClsLock Lock;

private:
    // The unlocked bodies of the public text operations; callers hold `Lock`.
    std::string scriptInfoText() const;
    std::string styleText(bool forSample) const;
    std::string header() const;
    // A whole script around `events`; the play resolution is settled first,
    // so that every script names the output frame.
    std::string scriptDocument(bool forSample, const std::string &events);
    std::string dialogueLine(const CSubTitleItem &item) const;
    void refreshPlayResolution();
};

} // namespace VESDKManager
