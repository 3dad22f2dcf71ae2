/*
 * Shows a strip of thumbnail tiles for a span of a clip, read from a strip folder's bitmaps and
 * its "config" description. setThumbFolder reads the description. startLoading sizes the tiles to
 * the widget's height and the images' aspect ratio, then starts a zero-interval timer that decodes
 * missing tiles in slices of about 8 ms, visible tiles first, so the event loop keeps running.
 * Loaded pixmaps sit in a cache of up to 600, keyed by the tile's time in seconds. Bitmaps that
 * fail to load are remembered until the folder changes or forgetPictures runs. paintEvent draws
 * what is cached and starts loading for exposed tiles not yet tried.
 */
#include "timeline/ShowVThumbsWidget.h"

#include "timeline/TrackPictures.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QSettings>
#include <QTextCodec>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Decoding per timer tick before the event loop runs again.
constexpr int kSliceMs = 8;
// About ten screens of a wide window: scrolling back and zooming find them.
constexpr int kKeptThumbnails = 600;

} // namespace

ShowVThumbsWidget::ShowVThumbsWidget(QWidget *parent) : QWidget(parent)
{
    m_pictures.setMaxCost(kKeptThumbnails);
    m_timer = new QTimer(this);
    m_timer->setInterval(0);
    connect(m_timer, SIGNAL(timeout()), this, SLOT(m_timer_slots()));
}

// A new folder drops the cached pictures and the misses, while the same folder keeps them. Returns
// false when there is no description, or when it gives a period or size under 1. Values the
// description lacks default to 5 s, 100 x 100 and 100 pictures.
bool ShowVThumbsWidget::setThumbFolder(const QString &folder)
{
    if (folder != thumbFolder) {
        m_pictures.clear();
        m_missing.clear();
    }
    thumbFolder = folder;
    const QString path = folder + "/config";
    if (!QFileInfo(path).isFile())
        return false;
    QSettings config(path, QSettings::IniFormat);
    config.setIniCodec(QTextCodec::codecForName("UTF-8"));
    secondsPerThumb = config.value("secondspec", "5").toInt();
    imgWidth = config.value("imgwidth", "100").toInt();
    imgHeight = config.value("imgheight", "100").toInt();
    thumbCount = config.value("count", "100").toInt();
    return secondsPerThumb >= 1 && imgWidth >= 1 && imgHeight >= 1;
}

// Tiles are as high as the widget, and their width follows the images' aspect ratio. For example,
// 160 x 90 images in a 45 px high strip give 80 px tiles.
int ShowVThumbsWidget::tileWidth() const
{
    if (imgWidth < 1 || imgHeight < 1)
        return 0;
    return int(qint64(height()) * imgWidth / imgHeight);
}

// One more than fit whole, so a partial tile covers the right edge.
int ShowVThumbsWidget::tileCount() const
{
    const int tileW = tileWidth();
    return tileW > 0 ? width() / tileW + 1 : 0;
}

// Maps tile i to the stored picture nearest its start. The seconds per tile are the shown duration
// times the tile's share of the strip width, and the result is rounded to the nearest multiple of
// the picture period. For example, 60 s over a 400 px strip with 80 px tiles is 12 s a tile, so
// tile 2 from start 0 is at 24 s, which rounds to 25 with 5 s pictures.
int ShowVThumbsWidget::tileTime(int i, int tileW, int stripWidth, int durationSeconds,
                                int startSeconds, int secondsPerThumb)
{
    if (stripWidth < 1 || secondsPerThumb < 1)
        return startSeconds;
    const float perTile = float(durationSeconds) * float(tileW) / float(stripWidth);
    return int((float(i) * perTile + float(startSeconds)) / float(secondsPerThumb) + 0.5f) *
           secondsPerThumb;
}

// Clamps the time to the last picture stored for a source of sourceLength microseconds. For
// example, a 23 s source has pictures up to 20 s.
int ShowVThumbsWidget::timeOfTile(int i) const
{
    const int time =
        tileTime(i, tileWidth(), width(), durationSeconds, startSeconds, secondsPerThumb);
    if (sourceLength <= 0 || secondsPerThumb < 1)
        return time;
    const qint64 lastStored =
        (sourceLength - 1) / (qint64(secondsPerThumb) * 1000000) * secondsPerThumb;
    return int(std::min<qint64>(time, lastStored));
}

void ShowVThumbsWidget::startLoading()
{
    m_showing = tileWidth() >= 1 && width() >= 1;
    if (!m_showing) {
        clearTiles();
        return;
    }
    // Pictures are kept at the tile size; a zoom keeps it, a new height does not.
    const QSize tileSize(tileWidth(), height());
    if (tileSize != m_pictureSize) {
        m_pictures.clear();
        m_pictureSize = tileSize;
    }
    update();
    int first = 0;
    int last = -1;
    tilesInView(&first, &last);
    loadWhenMissing(first, last);
}

void ShowVThumbsWidget::clearTiles()
{
    m_timer->stop();
    if (m_showing)
        update();
    m_showing = false;
}

void ShowVThumbsWidget::forgetPictures()
{
    m_pictures.clear();
    m_missing.clear();
}

// Only the visible part counts, so a strip that is partly off screen decodes its shown tiles
// first. The range stays empty (0, -1) when nothing is shown.
void ShowVThumbsWidget::tilesInView(int *first, int *last) const
{
    *first = 0;
    *last = -1;
    const int tileW = tileWidth();
    const QRect shown = visibleRegion().boundingRect();
    if (tileW < 1 || shown.isEmpty())
        return;
    *first = shown.left() / tileW;
    *last = std::min(shown.right() / tileW, tileCount() - 1);
}

bool ShowVThumbsWidget::isTimeLoaded(int time) const
{
    return m_pictures.contains(time) || m_missing.contains(time);
}

bool ShowVThumbsWidget::isTileLoaded(int i) const
{
    return m_showing && i >= 0 && i < tileCount() && isTimeLoaded(timeOfTile(i));
}

// Stops at the first unknown tile, since one running timer covers them all.
void ShowVThumbsWidget::loadWhenMissing(int first, int last)
{
    for (int i = first; i <= last; ++i) {
        if (!isTimeLoaded(timeOfTile(i))) {
            if (!m_timer->isActive())
                m_timer->start();
            return;
        }
    }
}

// A failed load is recorded as missing so it is not retried on every tick. A loaded picture is
// scaled to the tile size once, so painting draws it unscaled.
void ShowVThumbsWidget::loadThumbnail(int time, const QSize &tileSize)
{
    const QImage picture = TrackPictures::load(thumbFolder + "/" + QString::number(time) + ".bmp");
    if (picture.isNull()) {
        m_missing.insert(time);
        return;
    }
    m_pictures.insert(time, new QPixmap(QPixmap::fromImage(picture.scaled(
                                tileSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))));
}

void ShowVThumbsWidget::m_timer_slots()
{
    int first = 0;
    int last = -1;
    tilesInView(&first, &last);
    if (!m_showing || first > last) {
        m_timer->stop();
        return;
    }
    // The tiles on screen first, from the left; then a screen either side,
    // nearest first, so a scroll shows pictures at once.
    const int screen = last - first + 1;
    const int lowest = std::max(0, first - screen);
    const int highest = std::min(tileCount() - 1, last + screen);
    std::vector<int> order;
    for (int i = first; i <= last; ++i)
        order.push_back(i);
    for (int step = 1; step <= screen; ++step) {
        if (last + step <= highest)
            order.push_back(last + step);
        if (first - step >= lowest)
            order.push_back(first - step);
    }
    QElapsedTimer clock;
    clock.start();
    bool loadedInView = false;
    bool missing = false;
    for (int i : order) {
        const int time = timeOfTile(i);
        if (isTimeLoaded(time))
            continue;
        // The clock is checked before each decode, so a slice always decodes at least one picture,
        // and the timer keeps running while anything in range is left.
        if (clock.elapsed() >= kSliceMs) {
            missing = true;
            break;
        }
        loadThumbnail(time, m_pictureSize);
        loadedInView = loadedInView || (i >= first && i <= last);
    }
    // Repaints the on-screen tiles only when one of them got its picture; the tiles on either side
    // are shown by the scroll that exposes them.
    if (loadedInView)
        update(QRect(first * m_pictureSize.width(), 0, screen * m_pictureSize.width(), height()));
    // Every tile in range is known, so the timer stops until a scroll or a paint finds a new one.
    if (!missing)
        m_timer->stop();
}

void ShowVThumbsWidget::paintEvent(QPaintEvent *event)
{
    const int tileW = m_pictureSize.width();
    // Nothing is drawn until startLoading has sized pictures for the current height, so pictures
    // scaled for an old height are never painted.
    if (!m_showing || tileW < 1 || m_pictureSize.height() != height())
        return;
    const QRect exposed = event->rect();
    const int first = std::max(0, exposed.left() / tileW);
    const int last = std::min(exposed.right() / tileW, tileCount() - 1);
    QPainter painter(this);
    for (int i = first; i <= last; ++i) {
        if (const QPixmap *picture = m_pictures.object(timeOfTile(i)))
            painter.drawPixmap(i * tileW, 0, *picture);
    }
    // Exposed tiles not yet tried start the timer, while a tile whose picture is missing stays
    // blank.
    loadWhenMissing(first, last);
}
