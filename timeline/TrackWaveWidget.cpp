#include "timeline/TrackWaveWidget.h"

#include "timeline/TrackPictures.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPaintEvent>
#include <QPainter>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace {

// At the widest zoom a film's waveform has ten columns a pixel: the copy at
// an eighth of its width serves it.
constexpr int kNarrowerCopies = 4;

} // namespace

TrackWaveWidget::TrackWaveWidget(QWidget *parent) : QWidget(parent) {}

QVector<QImage> TrackWaveWidget::makeLevels(const QImage &waveform)
{
    QVector<QImage> levels;
    if (waveform.isNull())
        return levels;
    // Premultiplied, so that no paint has to convert it first.
    levels << waveform.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    while (levels.size() <= kNarrowerCopies && levels.last().width() >= 4) {
        const QImage &wider = levels.last();
        levels << wider.scaled((wider.width() + 1) / 2, wider.height(), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
    }
    return levels;
}

void TrackWaveWidget::showWaveformFile(const QString &path, double ratio)
{
    m_ratio = ratio;
    const QDateTime modified = QFileInfo(path).lastModified();
    if (path == m_path && modified == m_modified) {
        if (!m_loading)
            applyRatio();
        return;
    }
    m_path = path;
    m_modified = modified;
    m_levels.clear();
    m_loading = true;
    const quint64 ticket = ++m_ticket;
    auto *watcher = new QFutureWatcher<QVector<QImage>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, ticket] {
        watcher->deleteLater();
        if (ticket != m_ticket)
            return;
        m_loading = false;
        showLevels(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([path] { return makeLevels(TrackPictures::load(path)); }));
    update();
    if (width() >= 1 && height() >= 1)
        show();
}

void TrackWaveWidget::setWaveform(const QImage &waveform, double ratio)
{
    ++m_ticket;
    m_loading = false;
    m_path.clear();
    m_modified = QDateTime();
    m_ratio = ratio;
    showLevels(makeLevels(waveform));
}

QImage TrackWaveWidget::waveform() const
{
    return m_levels.isEmpty() ? QImage() : m_levels.first();
}

void TrackWaveWidget::showLevels(const QVector<QImage> &levels)
{
    m_levels = levels;
    applyRatio();
}

void TrackWaveWidget::applyRatio()
{
    if (m_levels.isEmpty() || width() < 1 || height() < 1) {
        hide();
        return;
    }
    const int pictureWidth = m_levels.first().width();
    m_from = qBound(0, int(m_ratio * pictureWidth), pictureWidth - 1);
    update();
    show();
}

void TrackWaveWidget::paintEvent(QPaintEvent *event)
{
    if (m_levels.isEmpty() || width() < 1 || height() < 1)
        return;
    // Columns of the full picture a pixel shows, and the narrowest copy that
    // still has a column or more for each pixel.
    const double perPixel = double(m_levels.first().width() - m_from) / width();
    int level = 0;
    while (level + 1 < m_levels.size() && perPixel >= double(1 << (level + 1)))
        ++level;
    const QImage &picture = m_levels.at(level);
    const double from = m_from / double(1 << level);
    const double columnsPerPixel = perPixel / double(1 << level);
    const QRect exposed = event->rect();
    // The whole columns under the exposed strip; each one lands where the
    // whole-widget scaling puts it, so strips painted apart line up.
    const int first = std::max(0, int(std::floor(from + exposed.left() * columnsPerPixel)));
    const int last =
        std::min(picture.width(), int(std::ceil(from + (exposed.right() + 1) * columnsPerPixel)));
    if (last <= first)
        return;
    const int left = int(std::lround((first - from) / columnsPerPixel));
    const int right = int(std::lround((last - from) / columnsPerPixel));
    if (right <= left)
        return;
    // The columns in place, without a copy.
    const QImage part(picture.constBits() + qsizetype(first) * 4, last - first, picture.height(),
                      picture.bytesPerLine(), picture.format());
    QPainter painter(this);
    painter.drawImage(
        left, 0,
        part.scaled(right - left, height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
