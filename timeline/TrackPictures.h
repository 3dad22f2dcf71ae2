#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

class QLabel;
class QWidget;

namespace VESDKManager {
class CItemBaseInterface;
}

// The pictures the media items read from the project folder (poster,
// thumbnail strip tiles, waveform) and the small layout steps the video and
// audio items share.
namespace TrackPictures {

// The picture at `path`; a null image when the file is missing, unreadable,
// or so large that decoding it would take an unreasonable amount of memory.
QImage load(const QString &path);

// The picture becomes the widget's background (its palette's Window brush).
void setBackground(QWidget *widget, const QImage &picture);

// A name or length label of a media item: small, left aligned, plain text.
QLabel *makeMediaLabel(QWidget *item);

// The length label shows the item's length; hidden without an engine item.
void showDuration(QLabel *durationLabel, VESDKManager::CItemBaseInterface *item);

// The file name label and the length label side by side at the item's top.
void placeMediaLabels(QLabel *nameLabel, QLabel *durationLabel, const QString &fileName);

// The clip's offset as a share of its source length; 0 without a media item
// or a known length.
double sourceRatio(VESDKManager::CItemBaseInterface *item);

// Remembers the last picture read from a path, so relayouts (every zoom step)
// do not decode the same file again while it is unchanged.
class Cache
{
public:
    QImage get(const QString &path);

private:
    QString m_path;
    QDateTime m_modified;
    QImage m_image;
};

} // namespace TrackPictures
