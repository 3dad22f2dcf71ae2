#pragma once

#include "timeline/CTrackItem.h"
#include "timeline/TrackPictures.h"

class QLabel;
class ShowVThumbsWidget;
class TrackWaveWidget;

// The item of a clip with a picture: file name and length, a thumbnail strip
// (or the poster) and the waveform under it; a still picture is tiled instead.
class TrackItem_Video : public CTrackItem
{
    Q_OBJECT

public:
    explicit TrackItem_Video(QWidget *parent);

    void layoutBg() override;
    void setJsonData(const QString &json) override;
    void loadThumbnails() override;
    void setSelected(int selected) override;
    void updateDurationText() override;
    void leftEdgeTrimmed(int dx) override;

protected:
    void picturesRemade() override;

public:
    QWidget *thumbArea = nullptr;
    ShowVThumbsWidget *thumbStrip = nullptr;
    TrackWaveWidget *waveWidget = nullptr;
    QLabel *nameLabel = nullptr;
    QLabel *durationLabel = nullptr;

private:
    void showStillPicture();
    void showPoster(int stripHeight);

    TrackPictures::Cache m_posterCache;
};
