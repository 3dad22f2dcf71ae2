/*
 * Shows a clip without a picture as a box holding its file name, its duration and a waveform
 * image. The constructor builds every child at once and lets mouse events pass through the picture
 * widgets to the item. loadThumbnails lays the children out and shows the waveform from a file
 * named after the thumbnail. A trim of the left edge slides the waveform so that it stays under
 * its time.
 */
#include "timeline/TrackItem_Audio.h"

#include "skin/UiScale.h"
#include "timeline/TrackWaveWidget.h"

#include <QFileInfo>
#include <QLabel>
#include <QtDebug>

using MyQtCustom::UiScale;

TrackItem_Audio::TrackItem_Audio(QWidget *parent) : CTrackItem(parent)
{
    fileName = "";
    // A clip is drawn whole from the start: a row holds one or a few.
    createContentNow();
    thumbArea = new QWidget(this);
    waveWidget = new TrackWaveWidget(thumbArea);
    nameLabel = TrackPictures::makeMediaLabel(this);
    durationLabel = TrackPictures::makeMediaLabel(this);
    letMouseThrough(thumbArea);
    letMouseThrough(waveWidget);
    setSelected(0);
}

void TrackItem_Audio::layoutBg()
{
    bgWidget->setGeometry(0, 2, width(), height() - 4);
    // The thumbnail area keeps its own height here; loadThumbnails sets it.
    thumbArea->setGeometry(1, 1, width() - 2, thumbArea->height());
}

void TrackItem_Audio::setJsonData(const QString &json)
{
    if (fillFromMediaPayload(json, "input_media_audio"))
        qDebug("TrackItem_Audio::setJsonData......2");
}

void TrackItem_Audio::loadThumbnails()
{
    repairPictures();
    TrackPictures::placeMediaLabels(nameLabel, durationLabel, fileName);
    updateDurationText();
    thumbArea->setGeometry(1, 1, width() - 2, height() - 2);
    const QString waveform = thumbName + "_wav.png";
    // With no "_wav.png" file beside the thumbnail name, the waveform is hidden and nothing more
    // is laid out.
    if (!QFileInfo(waveform).isFile()) {
        waveWidget->hide();
        return;
    }
    waveWidget->setGeometry(0, 1, width() - UiScale::scaled(4), height() - 2);
    waveWidget->showWaveformFile(waveform, TrackPictures::sourceRatio(sdkItem));
}

void TrackItem_Audio::updateDurationText()
{
    TrackPictures::showDuration(durationLabel, sdkItem);
}

void TrackItem_Audio::leftEdgeTrimmed(int dx)
{
    // The waveform moves left by the trimmed amount but never right of x 0: from x 0, a dx of -10
    // gives 10, which is clamped to 0.
    waveWidget->move(qMin(waveWidget->x() - dx, 0), waveWidget->y());
}
