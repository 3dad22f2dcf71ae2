#pragma once

#include "engine/ScriptInfo.h"
#include "engine/V4Style.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VESDKManager {

// The process-wide holder of the current subtitle style: the style panel hands
// it the current profile's records, the subtitle drawing reads them, and the
// subtitle export asks it for the subtitle track as ASS script text.
class CLibassConvert_Interface
{
public:
    static CLibassConvert_Interface *GetInstance();

    virtual void ProcessVideo(uint8_t *frame, int64_t time) = 0;
    virtual void SetFrameSize(int width, int height) = 0;
    virtual void SetParamChange() = 0;
    virtual void SetFontsDir(std::string folder) = 0;
    virtual void setAssParams(int profileId, ScriptInfo *scriptInfo,
                              std::vector<V4Style *> *styles) = 0;
    virtual void ProcessTestImage(uint8_t *buffer, int width, int height) = 0;
    virtual std::string ExporttoAssText() = 0;
    virtual void setSubtitleShowMode(int mode) = 0;
    virtual int getSubtitleShowMode() = 0;
    virtual std::string convertScriptInfotoAssString() = 0;
    virtual std::string convertV4StyletoAssString() = 0;

protected:
    ~CLibassConvert_Interface() = default;
};

} // namespace VESDKManager
