#pragma once

#include <QMimeData>
#include <QString>

// The data of a timeline drag: a text naming the payload kind and a JSON
// payload under "application/x-dragitemdata". Only data of this class, made
// inside this process, is taken by the track lines; a drag from another
// program carries Qt's own data object and is refused.
class TrackDragData : public QMimeData
{
    Q_OBJECT

public:
    static const char *const kMimeType;
    static const char *const kItemDrag;  // an item moved within the timeline
    static const char *const kMediaDrag; // a media description dropped in

    TrackDragData(const QString &kind, const QString &json);

    static bool isOwnData(const QMimeData *data);
    // The payload as text, up to its first zero byte.
    static QString payload(const QMimeData *data);
};
