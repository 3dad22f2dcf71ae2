/*
 * Shows a clip with a picture as a box holding its name and duration labels, a strip of thumbnails
 * over the top three fifths and a waveform below it. loadThumbnails picks what to draw. When
 * pictureMode is 1, a single still picture fills the box. Otherwise it shows a thumbnail strip
 * from the thumbnail folder, or a single poster image when there is no strip. Pictures come
 * through m_posterCache, and a bundled placeholder stands in for any picture that cannot be
 * loaded. A left-edge trim slides the strip and the waveform together.
 */
#include "timeline/TrackItem_Video.h"

#include "engine/CItemBaseInterface.h"
#include "engine/CVideoItemInterface.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "timeline/ShowVThumbsWidget.h"
#include "timeline/TrackWaveWidget.h"

#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QtDebug>

using MyQtCustom::UiScale;

namespace {

const char *const kPlaceholder = ":/images/video.png";

QString skinValue(const char *key)
{
    return SkinHelper_QSetting::GetInstance()->GetValue("TimeLine", key);
}

// The picture at `path`, or the placeholder when it cannot be shown.
QImage pictureOrPlaceholder(TrackPictures::Cache &cache, const QString &path)
{
    const QImage picture = cache.get(path);
    return picture.isNull() ? QImage(kPlaceholder) : picture;
}

} // namespace

TrackItem_Video::TrackItem_Video(QWidget *parent) : CTrackItem(parent)
{
    fileName = "";
    // A clip is drawn whole from the start: a row holds one or a few.
    createContentNow();
    thumbArea = new QWidget(this);
    thumbStrip = new ShowVThumbsWidget(thumbArea);
    waveWidget = new TrackWaveWidget(thumbArea);
    nameLabel = TrackPictures::makeMediaLabel(this);
    durationLabel = TrackPictures::makeMediaLabel(this);
    for (QWidget *child :
         {thumbArea, static_cast<QWidget *>(thumbStrip), static_cast<QWidget *>(waveWidget)})
        letMouseThrough(child);
    setSelected(0);
}

void TrackItem_Video::layoutBg()
{
    bgWidget->setGeometry(0, 2, width(), height() - 4);
    thumbArea->setGeometry(1, 1, width() - 2, height() - 2);
    // Only the still-picture mode places the strip here; in the other modes loadThumbnails sizes
    // it.
    if (pictureMode == 1)
        thumbStrip->setGeometry(1, 3, width() - 2, height() - 6);
}

void TrackItem_Video::setJsonData(const QString &json)
{
    qDebug("TrackItem_Video::setJsonData......");
    if (fillFromMediaPayload(json, "input_media_video"))
        qDebug("TrackItem_Video::setJsonData......2");
}

void TrackItem_Video::loadThumbnails()
{
    // A base name of exactly 32 hex digits, together with an existing thumbName file, selects the
    // still picture; nothing in this file sets pictureMode back.
    static const QRegularExpression digestName("^([a-fA-F0-9]{32})$");
    if (digestName.match(QFileInfo(fileName).completeBaseName()).hasMatch() &&
        QFileInfo::exists(thumbName))
        pictureMode = 1;
    if (pictureMode != 1)
        repairPictures();
    TrackPictures::placeMediaLabels(nameLabel, durationLabel, fileName);
    updateDurationText();
    const int w = width();
    const int h = height();
    thumbArea->setGeometry(1, 2, w - 1, h - 2);
    const double ratio = TrackPictures::sourceRatio(sdkItem);
    if (pictureMode == 1) {
        showStillPicture();
        return;
    }
    const int areaHeight = thumbArea->height();
    // The strip takes three fifths of the area and the waveform the rest: an 88-pixel area gives a
    // 52-pixel strip and a 36-pixel waveform.
    const int stripHeight = areaHeight * 3 / 5;
    // A drop preview has no clip times to pick thumbnails by: it shows the poster.
    bool strip = false;
    if (sdkItem && thumbStrip->setThumbFolder(thumbName)) {
        thumbStrip->setGeometry(0, 1, w - UiScale::scaled(4), stripHeight);
        // The strip is used only if the folder is accepted and its tiles come out at least one
        // pixel wide.
        strip = thumbStrip->tileWidth() >= 1;
    }
    if (strip) {
        const qint64 offset = mediaItem() ? mediaItem()->getMediaStartOffset() : 0;
        // The start offset is divided by 1,000,000 and truncated, so 2,500,000 gives 2.
        thumbStrip->startSeconds = int(offset / 1000000);
        thumbStrip->sourceLength = mediaItem() ? mediaItem()->getMediaDuration() : 0;
        // The time the clip spans on the timeline, truncated the same way.
        thumbStrip->durationSeconds =
            int((sdkItem->TimeLineEndPos - sdkItem->TimeLineStartPos) / 1000000);
        thumbStrip->setAutoFillBackground(false);
        thumbStrip->show();
        thumbStrip->startLoading();
    } else {
        showPoster(stripHeight);
    }
    const QString waveform = thumbName + "_wav.png";
    if (!QFileInfo(waveform).isFile()) {
        waveWidget->hide();
        return;
    }
    // The waveform starts where the strip ends.
    waveWidget->setGeometry(0, stripHeight, w - UiScale::scaled(4), areaHeight - stripHeight);
    waveWidget->showWaveformFile(waveform, ratio);
}

void TrackItem_Video::picturesRemade()
{
    // Thumbnails found missing before are looked for again.
    thumbStrip->forgetPictures();
    // Forgetting first makes the reload look again for tiles that were missing before.
    loadThumbnails();
}

void TrackItem_Video::showStillPicture()
{
    const int w = width();
    const int h = height();
    nameLabel->hide();
    durationLabel->setGeometry(1, 1, w - 2, UiScale::scaled(18));
    thumbArea->setGeometry(1, 1, w - 2, h - 2);
    thumbStrip->setGeometry(1, 3, w - 2, h - 6);
    thumbStrip->clearTiles();
    waveWidget->hide();
    // The still picture is thumbName itself, while the poster is thumbName plus ".png".
    const QImage picture = pictureOrPlaceholder(m_posterCache, thumbName);
    const int pictureHeight = thumbArea->height();
    if (picture.isNull() || pictureHeight < 1)
        return;
    // The width follows the picture's aspect at the area height and is at least 1: a 1920x1080
    // picture in an 80-pixel area gets 142 pixels.
    const int pictureWidth = qMax(1, pictureHeight * picture.width() / picture.height());
    TrackPictures::setBackground(
        thumbStrip,
        picture.scaled(pictureWidth, pictureHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    thumbStrip->show();
}

void TrackItem_Video::showPoster(int stripHeight)
{
    thumbStrip->clearTiles();
    const QImage picture = pictureOrPlaceholder(m_posterCache, thumbName + ".png");
    // An image with no size counts as 50 by 50, so the ratio below is 1 and its divisor is never
    // zero.
    const int pictureWidth = picture.width() < 1 ? 50 : picture.width();
    const int pictureHeight = picture.height() < 1 ? 50 : picture.height();
    // If scaled(40) is 40, a 1920x1080 poster gets a width of 71 pixels.
    const int w = UiScale::scaled(40) * pictureWidth / pictureHeight;
    thumbStrip->setGeometry(0, 1, w, stripHeight);
    if (!picture.isNull() && w >= 1 && stripHeight >= 1)
        TrackPictures::setBackground(
            thumbStrip,
            picture.scaled(w, stripHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    thumbStrip->show();
}

void TrackItem_Video::setSelected(int selected)
{
    selectState = selected;
    // Deliberately the same look selected or not.
    bgWidget->setStyleSheet(
        "QWidget{border: 1px solid " + skinValue("Itembordercolor") +
        "; border-radius:5px; background-color:" + skinValue("Itemcolor_disabled") + ";}");
}

void TrackItem_Video::updateDurationText()
{
    TrackPictures::showDuration(durationLabel, sdkItem);
}

void TrackItem_Video::leftEdgeTrimmed(int dx)
{
    // A still picture is not tied to clip times, so it does not slide.
    if (pictureMode == 1)
        return;
    // The pictures slide against the left edge, so each frame stays under its time.
    const int x = qMin(thumbStrip->x() - dx, 0);
    thumbStrip->move(x, thumbStrip->y());
    // The waveform takes the strip's x so the two stay aligned.
    waveWidget->move(x, waveWidget->y());
}
