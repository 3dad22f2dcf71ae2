/*
 * Loads pictures from disk within fixed size bounds and paints them as widget backgrounds. Builds
 * and places a media item's name and duration labels, and gives the fraction of a video's media
 * that is skipped at its start. load reads only the image header size before decoding, so pictures
 * out of bounds are refused without being decoded. Cache keeps the last loaded picture and loads
 * again only when the path or the file's modification time changes.
 */
#include "timeline/TrackPictures.h"

#include "common/QCommonUtils.h"
#include "engine/CVideoItemInterface.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPalette>

using MyQtCustom::UiScale;

namespace TrackPictures {

namespace {

// A waveform is 30 px a second of media: 4,000,000 px is about 37 hours.
// Anything beyond these bounds is not a picture the import wrote.
constexpr int kMaxSide = 4000000;
constexpr qint64 kMaxPixels = 100000000;

} // namespace

QImage load(const QString &path)
{
    // An empty path, or one that is not a regular file, gives a null image.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QImage();
    QImageReader reader(path);
    const QSize size = reader.size();
    // The product is taken in 64 bits, since two sides of up to 4,000,000 overflow int. Example:
    // 20000 × 10000 = 200,000,000, which is over kMaxPixels and refused.
    if (!size.isValid() || size.width() < 1 || size.height() < 1 || size.width() > kMaxSide ||
        size.height() > kMaxSide || qint64(size.width()) * size.height() > kMaxPixels)
        return QImage();
    return reader.read();
}

void setBackground(QWidget *widget, const QImage &picture)
{
    QPalette palette = widget->palette();
    // The picture becomes the window brush; auto fill makes the widget paint it behind its
    // children.
    palette.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(picture)));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel *makeMediaLabel(QWidget *item)
{
    auto *label = new QLabel(item);
    label->setMouseTracking(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // File names come from outside: never rich text.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(
        "QLabel{font-size:" + QString::number(UiScale::scaled(11)) + "px;color:" +
        SkinHelper_QSetting::GetInstance()->GetValue("TimeLine", "TrackTextcolor") + ";}");
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

void showDuration(QLabel *durationLabel, VESDKManager::CItemBaseInterface *item)
{
    durationLabel->hide();
    if (!item)
        return;
    durationLabel->setText(
        MyQtCustom::QCommonUtils::TimetoString(item->TimeLineEndPos - item->TimeLineStartPos));
    durationLabel->show();
}

void placeMediaLabels(QLabel *nameLabel, QLabel *durationLabel, const QString &fileName)
{
    // Given a starting size, then fitted to the text by adjustSize, then widened by 10 scaled px
    // of padding.
    nameLabel->resize(100, 30);
    nameLabel->setText(QFileInfo(fileName).fileName());
    nameLabel->adjustSize();
    nameLabel->setGeometry(UiScale::scaled(5), UiScale::scaled(2),
                           nameLabel->width() + UiScale::scaled(10), UiScale::scaled(18));
    nameLabel->show();
    durationLabel->resize(100, 30);
    durationLabel->setText(MyQtCustom::QCommonUtils::TimetoString(0));
    durationLabel->adjustSize();
    // The duration label begins where the name label ends and shows zero until showDuration sets
    // it.
    durationLabel->setGeometry(nameLabel->x() + nameLabel->width(), UiScale::scaled(2),
                               durationLabel->width() + UiScale::scaled(10), UiScale::scaled(18));
    durationLabel->show();
}

double sourceRatio(VESDKManager::CItemBaseInterface *item)
{
    auto *media = dynamic_cast<VESDKManager::CVideoItemInterface *>(item);
    // Anything other than a video item with MediaType 0 gives 0.
    if (!media || media->MediaType != 0)
        return 0.0;
    const qint64 length = media->getMediaDuration();
    if (length <= 0)
        return 0.0;
    // Example: an offset of 2,000,000 in media 10,000,000 long gives 0.2.
    return double(media->getMediaStartOffset()) / double(length);
}

QImage Cache::get(const QString &path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    // A file rewritten under the same path gets a new modification time and is read again.
    if (path != m_path || modified != m_modified) {
        m_path = path;
        m_modified = modified;
        m_image = load(path);
    }
    return m_image;
}

} // namespace TrackPictures
