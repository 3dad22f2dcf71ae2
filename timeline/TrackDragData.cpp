/*
 * Builds and reads the data of a timeline drag: the constructor stores the kind as text and the
 * JSON as UTF-8 bytes under kMimeType, and payload decodes those bytes back into text.
 */
#include "timeline/TrackDragData.h"

const char *const TrackDragData::kMimeType = "application/x-dragitemdata";
const char *const TrackDragData::kItemDrag = "LINE-Drag-2LINE";
const char *const TrackDragData::kMediaDrag = "VE-Drag-Input_Data";

TrackDragData::TrackDragData(const QString &kind, const QString &json)
{
    setText(kind);
    setData(kMimeType, json.toUtf8());
}

bool TrackDragData::isOwnData(const QMimeData *data)
{
    return qobject_cast<const TrackDragData *>(data) != nullptr;
}

QString TrackDragData::payload(const QMimeData *data)
{
    if (!data)
        return QString();
    QByteArray bytes = data->data(kMimeType);
    // The bytes are cut at the first zero byte, so any bytes after a terminator never reach the
    // decoded text.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}
