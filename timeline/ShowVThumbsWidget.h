#pragma once

#include <QCache>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>
#include <QWidget>

class QTimer;

// A strip of thumbnails of a clip. Tile i shows the stored thumbnail nearest
// to the clip time under it. A film's strip is hundreds of thousands of
// pixels wide, so only the tiles on screen (and a screen either side) are
// drawn and loaded: a timer decodes them a few milliseconds at a time,
// those in view first, and keeps the recent ones for the next scroll or zoom.
class ShowVThumbsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ShowVThumbsWidget(QWidget *parent);

    // Reads folder + "/config"; false when the file is missing or gives a
    // size or interval below 1, which no strip can be laid out from.
    bool setThumbFolder(const QString &folder);
    // Shows the strip for the current size and times, loading what is in view.
    void startLoading();
    // Stops showing the strip (the item shows a poster or a still picture).
    void clearTiles();
    // Drops the thumbnails read so far, and what was found missing: the
    // strip's files were made again.
    void forgetPictures();
    bool isShowingTiles() const { return m_showing; }

    // The thumbnail time (whole seconds) of tile i, for a strip of
    // `stripWidth` px with tiles `tileWidth` px wide.
    static int tileTime(int i, int tileWidth, int stripWidth, int durationSeconds, int startSeconds,
                        int secondsPerThumb);
    // Tile width for the strip's height; 0 when the stored size gives none.
    int tileWidth() const;
    // The number of tiles (the last one may reach past the strip's end).
    int tileCount() const;
    // The tile's thumbnail is loaded (or known to be missing) and drawn.
    bool isTileLoaded(int i) const;
    // The tiles from `first` to `last` that the screen shows; first > last
    // when none does.
    void tilesInView(int *first, int *last) const;

    QString thumbFolder;
    int startSeconds = 0;
    int durationSeconds = 0;
    int secondsPerThumb = 5;
    int imgWidth = 100;
    int imgHeight = 100;
    int thumbCount = 100;
    // Length of the clip's source in microseconds, 0 when unknown. The import
    // stores thumbnails only below it, so the tiles whose nearest time is
    // the length itself show the last stored one.
    qint64 sourceLength = 0;
    QTimer *m_timer = nullptr;

public slots:
    void m_timer_slots();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int timeOfTile(int i) const;
    // Decodes the thumbnail of `time` at the tile size into the cache.
    void loadThumbnail(int time, const QSize &tileSize);
    // Starts the timer when a tile from `first` to `last` still needs its picture.
    void loadWhenMissing(int first, int last);
    bool isTimeLoaded(int time) const;

    bool m_showing = false;
    // Thumbnails by their time, at m_pictureSize.
    QCache<int, QPixmap> m_pictures;
    QSize m_pictureSize;
    // Times whose file is missing or unreadable.
    QSet<int> m_missing;
};
