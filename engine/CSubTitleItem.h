#pragma once

#include "engine/CSubTitleItemInterface.h"
#include "engine/CSubtitleTextRaster.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

namespace VESDKManager {

struct VDstData;

// One subtitle: a span on the timeline with its text, its translation and the
// translation's language code. The item data and JSON live in CSubTitleItem.cpp;
// the drawing onto output frames lives in its own source file.
class CSubTitleItem : public CSubTitleItemInterface
{
public:
    explicit CSubTitleItem(int unused);
    ~CSubTitleItem() override;

    std::string getItem4Json() override;
    // The subtitle object around a printed base object, as getItem4Json
    // writes it; callable on any thread, without an item.
    static std::string subtitleJson(const std::string &base, const std::string &text,
                                    const std::string &translation, const std::string &language);
    void Init(VDstData *format, int mode) override;
    void UnInit() override;
    void ProcessVideo(uint8_t *frame, int64_t time) override;
    PlanesDrawn ProcessPlanes(YuvFrame &frame, int64_t time, bool *stale) override;

    // Drawing: the cached text image and the style profile's decorations.
    bool ProcessTextToCacheImage2(uint8_t *unused);
    bool ProcessTextToCacheImage(uint8_t *unused);
    void ProcessBGImage(QImage &frame, int x, int y, int width, int height);
    void ProcessFrontImage(QImage &frame, int x, int y, int width, int height);
    int caldraw_fontsize();
    void caldraw_act2autoEnter(QString text, QFont font, int widthLimit, QStringList &lines);

    // ASS colour texts ("&H" + AABBGGRR) to and from Qt's AARRGGBB order.
    static QString convertColor2QColor(QString color);
    static QString convertQColor2Color(QString color);

    // The editor's writes of the words and of the translation with its
    // language code; they take the media manager's lock, under which the
    // preview and export threads draw.
    void setText(const std::string &words);
    void setTranslation(const std::string &translation, const std::string &language);

    // UTF-8. Read freely on the editor's thread; written only through the
    // setters above (or before the item joins a list).
    std::string text;
    std::string transtate_text;
    std::string transtate_lang;

    VDstData *DstData = nullptr;
    bool TestMode = false;
    QImage CacheImage;
    QRect CacheRect;
    QString CacheKey;

protected:
    bool readItem4Json(const std::string &json, JsonFields fields) override;

private:
    // The runs of pixels CacheImage covers, so each frame blends only those;
    // they belong to the image whose cache key is m_spansOf.
    std::vector<CSubtitleTextRaster::Span> m_cacheSpans;
    qint64 m_spansOf = 0;

    // Whether m_cacheSpans describe CacheImage as it is, at the size of
    // CacheRect; otherwise the image is drawn whole, scaled into the box.
    bool spansFitCache() const;
};

} // namespace VESDKManager
