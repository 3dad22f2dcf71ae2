#pragma once

#include "timeline/CTrackItem.h"
#include "timeline/TrackPictures.h"

class QLabel;
class TrackWaveWidget;

// The item of a clip without a picture: file name, length and waveform.
class TrackItem_Audio : public CTrackItem
{
    Q_OBJECT

public:
    explicit TrackItem_Audio(QWidget *parent);

    void layoutBg() override;
    void setJsonData(const QString &json) override;
    void loadThumbnails() override;
    void updateDurationText() override;
    void leftEdgeTrimmed(int dx) override;

    QWidget *thumbArea = nullptr;
    TrackWaveWidget *waveWidget = nullptr;
    QLabel *nameLabel = nullptr;
    QLabel *durationLabel = nullptr;
};
