#include "timeline/ShowVThumbsWidget.h"

#include "timeline/TrackPictures.h"

#include <QFileInfo>
#include <QSettings>
#include <QTextCodec>
#include <QTimer>

ShowVThumbsWidget::ShowVThumbsWidget(QWidget *parent) : QWidget(parent)
{
    m_timer = new QTimer(this);
    connect(m_timer, SIGNAL(timeout()), this, SLOT(m_timer_slots()));
}

bool ShowVThumbsWidget::setThumbFolder(const QString &folder)
{
    thumbFolder = folder;
    const QString path = folder + "/config";
    if (!QFileInfo(path).isFile())
        return false;
    QSettings config(path, QSettings::IniFormat);
    config.setIniCodec(QTextCodec::codecForName("UTF-8"));
    secondSpec = config.value("secondspec", "5").toInt();
    imgWidth = config.value("imgwidth", "100").toInt();
    imgHeight = config.value("imgheight", "100").toInt();
    thumbCount = config.value("count", "100").toInt();
    return secondSpec >= 1 && imgWidth >= 1 && imgHeight >= 1;
}

int ShowVThumbsWidget::tileWidth() const
{
    if (imgWidth < 1 || imgHeight < 1)
        return 0;
    return int(qint64(height()) * imgWidth / imgHeight);
}

int ShowVThumbsWidget::tileTime(int i, int tileW, int stripWidth, int durationSeconds,
                                int startSeconds, int spec)
{
    if (stripWidth < 1 || spec < 1)
        return startSeconds;
    const float perTile = float(durationSeconds) * float(tileW) / float(stripWidth);
    return int((float(i) * perTile + float(startSeconds)) / float(spec) + 0.5f) * spec;
}

void ShowVThumbsWidget::startLoading()
{
    m_timer->stop();
    const int tileW = tileWidth();
    if (tileW < 1) {
        clearTiles();
        return;
    }
    const int n = width() / tileW;
    while (tiles.size() < n + 1)
        tiles.append(new QWidget(this));
    for (QWidget *tile : qAsConst(tiles))
        tile->hide();
    nextTile = 0;
    m_timer->start(50);
}

void ShowVThumbsWidget::clearTiles()
{
    m_timer->stop();
    for (QWidget *tile : qAsConst(tiles))
        tile->hide();
}

void ShowVThumbsWidget::m_timer_slots()
{
    const int tileW = tileWidth();
    const int n = tileW > 0 ? width() / tileW : -1;
    const int i = nextTile;
    if (i > n || i >= tiles.size() || width() < 1) {
        m_timer->stop();
        return;
    }
    nextTile = i + 1;
    QWidget *tile = tiles.at(i);
    tile->setGeometry(i * tileW, 0, tileW, height());
    const int t = tileTime(i, tileW, width(), durationSeconds, startSeconds, secondSpec);
    const QImage picture = TrackPictures::load(thumbFolder + "/" + QString::number(t) + ".bmp");
    if (picture.isNull())
        return;
    TrackPictures::setBackground(
        tile, picture.scaled(tile->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    tile->show();
}
