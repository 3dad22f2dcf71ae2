/*
 * Turns the subtitle settings and the subtitle track into an ASS script, and draws subtitle
 * decorations onto 32-bit frames. setAssParams hands in a profile id and pointers to a ScriptInfo
 * and a style list, and every public reader takes Lock before following them. ExporttoAssText
 * walks the track with id 10001 and writes one Dialogue line per non-empty subtitle item, then
 * scriptDocument wraps them after refreshing PlayResX and PlayResY from the main video item. The
 * sample variants build the same document around one fixed event, with the styles clamped to sit
 * centred.
 */
#include "engine/CLibAssConvert.h"

#include "common/SrtMarkup.h"
#include "engine/CFontAliases.h"
#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CSubTitleDecoration.h"
#include "engine/CSubTitleItem.h"
#include "engine/CVideoItemInterface.h"
#include "engine/StdStringOperation.h"
#include "engine/VDstData.h"

#include <algorithm>

namespace VESDKManager {

namespace {

// Id of the track that holds the subtitle items; ExporttoAssText reads only this list.
const int kSubtitleListId = 10001;
const char kMakerAddress[] = "https://velmorin.example";
// Field order of each Style line; styleText must write its values in exactly this order.
const char kStyleFormat[] =
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding";
// Field order of every Dialogue line, both those from dialogueLine and the fixed sample event.
const char kEventFormat[] =
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text";

// Writes one "key: value" line of the [Script Info] section, ending with a newline.
void appendLine(std::string &out, const char *key, const std::string &value)
{
    out += key;
    out += ": ";
    out += value;
    out += '\n';
}

// Leaves out keys whose value is empty, so optional script fields appear only when set.
void appendOptionalLine(std::string &out, const char *key, const std::string &value)
{
    if (!value.empty())
        appendLine(out, key, value);
}

} // namespace

// Made on first call and never freed; C++11 runs the construction of a function-local static once,
// even when several threads call at the same time.
CLibassConvert_Interface *CLibassConvert_Interface::GetInstance()
{
    static CLibAssConvert *instance = new CLibAssConvert;
    return instance;
}

CLibAssConvert::CLibAssConvert()
{
    // The holder is created on the GUI thread before any drawing, which makes
    // it the right moment to teach fontconfig the profile font names.
    CFontAliases::install();
}

void CLibAssConvert::ProcessVideo(uint8_t *, int64_t) {}

void CLibAssConvert::SetFrameSize(int, int) {}

void CLibAssConvert::SetParamChange() {}

void CLibAssConvert::SetFontsDir(std::string) {}

// Keeps the pointers themselves, so the caller keeps ownership and must keep the ScriptInfo and
// styles alive while any reader here may follow them.
void CLibAssConvert::setAssParams(int profileId, ScriptInfo *scriptInfo,
                                  std::vector<V4Style *> *styles)
{
    MyClsLockGuard guard(Lock);
    ProfileID = profileId;
    ScriptInfoPtr = scriptInfo;
    StylesPtr = styles;
}

// Draws a one-character sample subtitle into the caller's buffer through a throwaway item sized to
// the given frame, with TestMode set only around that draw.
void CLibAssConvert::ProcessTestImage(uint8_t *buffer, int width, int height)
{
    if (!buffer || width <= 0 || height <= 0)
        return;
    // Value-initialised so every field other than the size starts at zero.
    VDstData format = {};
    format.Width = width;
    format.Height = height;
    CSubTitleItem *sample = new CSubTitleItem(0);
    sample->text = "T";
    sample->TestMode = true;
    sample->Init(&format, 0);
    sample->ProcessVideo(buffer, 0);
    sample->TestMode = false;
    delete sample;
}

// Gives an empty string, not a header-only script, when the subtitle track is missing or empty;
// Lock is taken only after that check, to cover the style and script pointers that dialogueLine
// and scriptDocument read.
std::string CLibAssConvert::ExporttoAssText()
{
    CItemlistInterface *list =
        CMediaManagerInterface::getInstance()->SearchListByID(kSubtitleListId);
    if (!list || list->getItemList()->empty())
        return std::string();

    MyClsLockGuard guard(Lock);
    std::string events;
    for (CItemBaseInterface *item : *list->getItemList()) {
        // Only subtitle items carry text; anything else on the track is not ours to cast.
        if (!item || item->MediaType != 2)
            continue;
        const CSubTitleItem *subtitle = static_cast<const CSubTitleItem *>(item);
        if (subtitle->text.empty())
            continue;
        events += dialogueLine(*subtitle);
        events += '\n';
    }
    return scriptDocument(false, events);
}

void CLibAssConvert::setSubtitleShowMode(int mode)
{
    MyClsLockGuard guard(Lock);
    ShowMode = mode;
}

int CLibAssConvert::getSubtitleShowMode()
{
    MyClsLockGuard guard(Lock);
    return ShowMode;
}

std::string CLibAssConvert::convertScriptInfotoAssString()
{
    MyClsLockGuard guard(Lock);
    return scriptInfoText();
}

std::string CLibAssConvert::convertV4StyletoAssString()
{
    MyClsLockGuard guard(Lock);
    return styleText(false);
}

// Takes one snapshot under the lock, copying the first style and the script info along with their
// text forms, so a drawing thread can use them without holding Lock or following the pointers.
CLibAssConvert::DrawingState CLibAssConvert::drawingState()
{
    MyClsLockGuard guard(Lock);
    DrawingState state;
    state.showMode = ShowMode;
    state.scriptInfoText = scriptInfoText();
    state.styleText = styleText(false);
    if (StylesPtr && !StylesPtr->empty() && StylesPtr->front()) {
        state.hasStyle = true;
        state.style = *StylesPtr->front();
    }
    if (ScriptInfoPtr) {
        state.hasScriptInfo = true;
        state.scriptInfo = *ScriptInfoPtr;
    }
    return state;
}

// Returns false when either pointer is null, leaving *out unchanged.
bool CLibAssConvert::copyScriptInfo(ScriptInfo *out)
{
    MyClsLockGuard guard(Lock);
    if (!ScriptInfoPtr || !out)
        return false;
    *out = *ScriptInfoPtr;
    return true;
}

// Mode 0 puts the text above its translation, 1 puts the translation above, and 3 gives the
// translation alone; any other mode, or an empty translation, gives the text alone. For example,
// "Hi" with "Salut" in mode 1 gives "Salut\nHi".
std::string CLibAssConvert::combineTexts(const std::string &text, const std::string &translation,
                                         int showMode)
{
    if (translation.empty())
        return text;
    switch (showMode) {
    case 0:
        return text + "\n" + translation;
    case 1:
        return translation + "\n" + text;
    case 3:
        return translation;
    default:
        return text;
    }
}

int CLibAssConvert::Initlibass()
{
    return 0;
}

void CLibAssConvert::updateAssTrack() {}

void CLibAssConvert::updateTestAssTrack() {}

// Fills a width by height rectangle at (x, y) with one colour, four bytes per pixel, writing the
// colour's bytes from the highest down: 0xAABBCCDD lands in memory as AA, BB, CC, DD. The caller
// must keep the rectangle inside the buffer.
void CLibAssConvert::bend32bpp(uint8_t *buffer, int stride, int x, int y, int width, int height,
                               uint32_t colour)
{
    if (!buffer)
        return;
    const uint8_t bytes[4] = {uint8_t(colour >> 24), uint8_t(colour >> 16), uint8_t(colour >> 8),
                              uint8_t(colour)};
    for (int row = 0; row < height; ++row) {
        // The row offset is worked out in 64 bits so that a large y times stride cannot overflow
        // int.
        uint8_t *pixel = buffer + int64_t(y + row) * stride + int64_t(x) * 4;
        for (int column = 0; column < width; ++column, pixel += 4)
            std::copy(bytes, bytes + 4, pixel);
    }
}

// The same document as an export, but with sample styles and a single 0 to 5 second event in place
// of the track's items.
std::string CLibAssConvert::convertTestAssString()
{
    MyClsLockGuard guard(Lock);
    return scriptDocument(true, "Dialogue: 0,00:00:00.00,00:00:05.00,DEDO,,0,0,0,,T");
}

std::string CLibAssConvert::convertTestV4StyletoAssString()
{
    MyClsLockGuard guard(Lock);
    return styleText(true);
}

// Wraps the caller's frame in a QImage without copying it, with a stride of width times 4, so the
// frame must be tightly packed ARGB32; nothing is drawn until setAssParams has supplied a script
// info.
void CLibAssConvert::ProcessBGImage(uint8_t *frame, int width, int height, int x, int y, int w,
                                    int h)
{
    if (!frame || width <= 0 || height <= 0)
        return;
    MyClsLockGuard guard(Lock);
    if (!ScriptInfoPtr)
        return;
    QImage image(frame, width, height, width * 4, QImage::Format_ARGB32);
    CSubTitleDecoration::drawBackground(image, *ScriptInfoPtr, false, QRect(x, y, w, h));
}

// Built like ProcessBGImage, but draws the script info's front images into the rectangle.
void CLibAssConvert::ProcessFrontImage(uint8_t *frame, int width, int height, int x, int y, int w,
                                       int h)
{
    if (!frame || width <= 0 || height <= 0)
        return;
    MyClsLockGuard guard(Lock);
    if (!ScriptInfoPtr)
        return;
    QImage image(frame, width, height, width * 4, QImage::Format_ARGB32);
    CSubTitleDecoration::drawFrontImages(image, *ScriptInfoPtr, QRect(x, y, w, h));
}

// PlayResX and PlayResY come from the last refreshPlayResolution, not from the ScriptInfo, so
// convertScriptInfotoAssString repeats whatever the most recent scriptDocument call measured.
std::string CLibAssConvert::scriptInfoText() const
{
    if (!ScriptInfoPtr)
        return std::string();
    const ScriptInfo &info = *ScriptInfoPtr;
    std::string out;
    appendOptionalLine(out, "Title", info.Title);
    appendLine(out, "ScriptType", info.ScriptType);
    appendLine(out, "ScaledBorderAndShadow", info.ScaledBorderAndShadow);
    appendLine(out, "Collisions", info.Collisions);
    appendLine(out, "WrapStyle", StdStringOperation::IntToString(info.WrapStyle));
    appendLine(out, "PlayResX", StdStringOperation::IntToString(PlayResX));
    appendLine(out, "PlayResY", StdStringOperation::IntToString(PlayResY));
    appendLine(out, "Timer", StdStringOperation::FloatToString(info.Timer, 4));
    appendOptionalLine(out, "Original Script", info.OriginalScript);
    appendOptionalLine(out, "Original Translation", info.OriginalTranslation);
    appendOptionalLine(out, "Original Editing", info.OriginalEditing);
    appendOptionalLine(out, "Original Timing", info.OriginalTiming);
    appendOptionalLine(out, "Script Updated By", info.ScriptUpdatedBy);
    appendOptionalLine(out, "Update Details", info.UpdateDetails);
    return out;
}

// A font size of zero or less becomes 60. For a sample, the size is clamped to 25 to 60, alignment
// is set to 5 and every margin to 0: Fontsize 80 gives 60, 10 gives 25, and 0 gives 25 rather than
// 60.
std::string CLibAssConvert::styleText(bool forSample) const
{
    if (!StylesPtr)
        return std::string();
    std::string out;
    for (const V4Style *style : *StylesPtr) {
        if (!style)
            continue;
        int fontSize = style->Fontsize <= 0 ? 60 : style->Fontsize;
        int alignment = style->Alignment;
        int marginL = style->MarginL;
        int marginR = style->MarginR;
        int marginV = style->MarginV;
        if (forSample) {
            fontSize = std::min(60, std::max(25, style->Fontsize));
            alignment = 5;
            marginL = marginR = marginV = 0;
        }
        const auto number = [](int value) { return StdStringOperation::IntToString(value); };
        out += "Style: ";
        out += style->Name + "," + style->Fontname + "," + number(fontSize) + ",";
        out += style->PrimaryColour + "," + style->SecondaryColour + ",";
        out += style->OutlineColour + "," + style->BackColour + ",";
        out += number(style->Bold) + "," + number(style->Italic) + ",";
        out += number(style->Underline) + "," + number(style->StrikeOut) + ",";
        out += number(style->ScaleX) + "," + number(style->ScaleY) + ",";
        out += number(style->Spacing) + "," + number(style->Angle) + ",";
        out += number(style->BorderStyle) + "," + number(style->Outline) + ",";
        out += number(style->Shadow) + "," + number(alignment) + ",";
        out += number(marginL) + "," + number(marginR) + "," + number(marginV) + ",";
        out += number(style->Encoding) + "\n";
    }
    return out;
}

// The resolution is refreshed first so that this document's Script Info section carries the
// current output size.
std::string CLibAssConvert::scriptDocument(bool forSample, const std::string &events)
{
    refreshPlayResolution();
    std::string out = header();
    out += scriptInfoText();
    out += '\n';
    out += "[V4+ Styles]\n";
    out += kStyleFormat;
    out += '\n';
    out += styleText(forSample);
    out += "\n\n";
    out += "[Events]\n";
    out += kEventFormat;
    out += '\n';
    out += events;
    return out;
}

// Lines starting with a semicolon are comments in ASS, so the maker lines do not affect parsing.
std::string CLibAssConvert::header() const
{
    std::string out = "[Script Info]\n";
    out += "; Script generated by velmorin subtitle effect 2.0.0 \n";
    out += "; ";
    out += kMakerAddress;
    out += '\n';
    return out;
}

// Uses the first style's name, or DEDO when there is no usable first style, so every event takes
// that one style.
std::string CLibAssConvert::dialogueLine(const CSubTitleItem &item) const
{
    std::string styleName = "DEDO";
    if (StylesPtr && !StylesPtr->empty() && StylesPtr->front())
        styleName = StylesPtr->front()->Name;
    // Subtitle text carries SRT markup; written as ASS it keeps its look and
    // shows braces and backslashes as typed.
    const std::string text =
        SrtMarkup::toAss(
            QString::fromStdString(combineTexts(item.text, item.transtate_text, ShowMode)))
            .toStdString();
    // Every hour is kept: an item at 100 hours is not one at 40.
    std::string line = "Dialogue: 0,";
    // Integer division by 1000 truncates, so the start and end are rounded down before assTime
    // formats them.
    line += SrtMarkup::assTime(item.TimeLineStartPos / 1000, 2).toStdString();
    line += ",";
    line += SrtMarkup::assTime(item.TimeLineEndPos / 1000, 2).toStdString();
    line += "," + styleName + ",,0,0,0,," + text;
    return line;
}

void CLibAssConvert::refreshPlayResolution()
{
    // The script's resolution is the timeline's output frame: the main media's
    // picture size, or 1920 x 1080 when there is no usable picture.
    int width = 1920;
    int height = 1080;
    CVideoItemInterface *main = CMediaManagerInterface::getInstance()->getMainVideoItem();
    if (main) {
        const MyUtilsDecoder::VACoderINFO *info = main->getMediaInfo();
        if (info && info->bVideoStream) {
            // Each axis below 2 falls back on its own: a 1 by 720 stream gives 1920 by 720.
            width = info->Width < 2 ? 1920 : info->Width;
            height = info->Height < 2 ? 1080 : info->Height;
        }
    }
    PlayResX = width;
    PlayResY = height;
}

} // namespace VESDKManager
