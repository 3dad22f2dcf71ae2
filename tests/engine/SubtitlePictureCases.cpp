/*
 * Builds the list of subtitle cases and draws each one through the engine. Each case configures
 * the shared style holder (CLibassConvert_Interface::GetInstance) and a CSubTitleItem for a frame
 * of the case's size. The item then draws over a fixed background, and the result keeps where it
 * put its text image. The holder is reset after every drawing, so cases do not depend on each
 * other's order. storedArea picks the part of a result frame that is kept.
 */
#include "SubtitlePictureCases.h"

#include "engine/CLibAssConvert.h"
#include "engine/CSubTitleItem.h"
#include "engine/VDstData.h"

#include <memory>
#include <vector>

using namespace VESDKManager;

namespace SubtitlePictures {

// Each case sets only the fields it exercises; the rest keep the defaults of Case.
QVector<Case> cases()
{
    QVector<Case> all;

    // The default 1920x1080 frame and style, plus a translation line.
    Case bilingual;
    bilingual.name = "bilingual1080";
    bilingual.text =
        "The quick brown fox jumps over the lazy dog,\nand keeps running into the night.";
    bilingual.translation = "敏捷的棕色狐狸跳过了懒狗，一直跑进夜色里。";
    all << bilingual;

    Case thick;
    thick.name = "thickOutlineBoldItalic";
    thick.width = 1280;
    thick.height = 720;
    thick.text = "Bold, italic and wide: AVWAY fjord!";
    thick.fontSize = 48;
    thick.bold = 1;
    thick.italic = 1;
    thick.outlineWidth = 7;
    thick.shadow = 5;
    thick.primary = "&H0000FFFF";
    thick.outline = "&H00FF0000";
    thick.back = "&H600000FF";
    thick.alignment = 8;
    all << thick;

    Case translucent;
    translucent.name = "translucentFill";
    translucent.width = 1280;
    translucent.height = 720;
    translucent.text = "Glass letters show their outline";
    translucent.fontSize = 54;
    translucent.primary = "&H80FFFFFF";
    translucent.outline = "&H2000FF00";
    translucent.outlineWidth = 4;
    translucent.shadow = 0;
    translucent.alignment = 5;
    all << translucent;

    Case plain;
    plain.name = "noBorderCosmeticPen";
    plain.width = 960;
    plain.height = 540;
    plain.text = "No border style, thin pen\nsecond line at the left";
    plain.fontSize = 28;
    plain.borderStyle = 0;
    plain.outlineWidth = 0;
    plain.shadow = 3;
    plain.alignment = 1;
    plain.marginL = 40;
    plain.marginV = 30;
    all << plain;

    Case cjk;
    cjk.name = "chineseWrapSpacing";
    cjk.width = 960;
    cjk.height = 540;
    cjk.fontName = "Noto Sans SC";
    cjk.fontSize = 30;
    cjk.text = "这是一个很长的中文字幕，没有空格，所以它必须在字符之间换行才能留在画面之内。";
    cjk.spacing = 3;
    cjk.shadow = 4;
    cjk.back = "&H40303030";
    cjk.alignment = 5;
    cjk.marginL = 60;
    cjk.marginR = 80;
    all << cjk;

    Case decorated;
    decorated.name = "underlineStrikeRight";
    decorated.width = 1280;
    decorated.height = 720;
    decorated.text = "Underlined and struck out";
    decorated.translation = "second line from the translation";
    decorated.showMode = 1;
    decorated.fontSize = 40;
    decorated.underline = 1;
    decorated.strikeOut = 1;
    decorated.outlineWidth = 3;
    decorated.shadow = 1;
    decorated.alignment = 3;
    decorated.marginR = 50;
    all << decorated;

    Case automatic;
    automatic.name = "automaticSizeOddPen";
    automatic.text = "Automatic size with a one pixel pen";
    automatic.fontSize = 0;
    automatic.outlineWidth = 1;
    automatic.shadow = 6;
    automatic.marginV = 0;
    automatic.primary = "&H0030C0FF";
    all << automatic;

    Case sample;
    sample.name = "styleSample";
    sample.width = 160;
    sample.height = 80;
    // Sets the item's TestMode in draw.
    sample.sample = true;
    sample.text = "T";
    sample.outlineWidth = 3;
    sample.shadow = 2;
    all << sample;

    return all;
}

// Deterministic, so stored pictures compare exactly: red grows across x, green down y, and blue is
// 90 or 130 in 24-pixel checker squares. For example, at x=30, y=0, (1 + 0) % 2 = 1 gives blue
// 130.
QImage background(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int checker = ((x / 24) + (y / 24)) % 2 ? 40 : 0;
            row[x] = qRgb(x * 255 / width, y * 255 / height, 90 + checker);
        }
    }
    return image;
}

// The style is copied field by field from the case. The holder receives pointers to the local info
// and style, and the same frame size goes to Init and to background.
Result draw(const Case &c)
{
    ScriptInfo info;
    V4Style style;
    style.Fontname = c.fontName;
    style.Fontsize = c.fontSize;
    style.PrimaryColour = c.primary;
    style.OutlineColour = c.outline;
    style.BackColour = c.back;
    style.Bold = c.bold;
    style.Italic = c.italic;
    style.Underline = c.underline;
    style.StrikeOut = c.strikeOut;
    style.Spacing = c.spacing;
    style.BorderStyle = c.borderStyle;
    style.Outline = c.outlineWidth;
    style.Shadow = c.shadow;
    style.Alignment = c.alignment;
    style.MarginL = c.marginL;
    style.MarginR = c.marginR;
    style.MarginV = c.marginV;
    std::vector<V4Style *> styles = {&style};
    CLibassConvert_Interface *holder = CLibassConvert_Interface::GetInstance();
    holder->setAssParams(1, &info, &styles);
    holder->setSubtitleShowMode(c.showMode);

    VDstData format;
    format.Width = c.width;
    format.Height = c.height;
    auto item = std::make_unique<CSubTitleItem>(0);
    item->text = c.text;
    item->transtate_text = c.translation;
    item->TestMode = c.sample;
    item->Init(&format, 0);

    Result result;
    result.frame = background(c.width, c.height);
    // Draws straight into the frame's pixels, which must hold width × height ARGB32 pixels to
    // match the format given to Init.
    item->ProcessVideo(result.frame.bits(), 0);
    result.cacheRect = item->CacheRect;
    // Resets the holder to no styles and show mode 0 before the local info and style go out of
    // scope.
    holder->setAssParams(0, nullptr, nullptr);
    holder->setSubtitleShowMode(0);
    return result;
}

// Grows the box 4 pixels left and up and 16 right and down, then clips it to the frame. A 300x50
// box at (100, 200) becomes 320x70 at (96, 196).
QRect storedArea(const Result &result)
{
    return result.cacheRect.adjusted(-4, -4, 16, 16).intersected(result.frame.rect());
}

} // namespace SubtitlePictures
