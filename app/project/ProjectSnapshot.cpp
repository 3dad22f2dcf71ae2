#include "app/project/ProjectSnapshot.h"

#include "app/project/ProjectConfig.h"
#include "common/QCommonUtils.h"
#include "engine/JsonTextWriter.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <QSettings>

#include <cjson/cJSON.h>

using MyQtCustom::QCommonUtils;
using VESDKManager::JsonTextWriter;

namespace {

const char *const kVersion = "1.0.41";

// The track-list file goes to disk in pieces of about this size, so a large
// project is never held twice in memory.
constexpr size_t kPieceBytes = 1 << 20;

QString cannotWrite(const QString &path)
{
    return ProjectConfig::tr("The project file %1 could not be written.").arg(path);
}

} // namespace

QString ProjectSnapshot::descriptionFile() const
{
    return folder + "/" + name + ".stproj";
}

QString ProjectSnapshot::trackListFile() const
{
    return folder + "/project/project.tlconf";
}

QString ProjectSnapshot::styleFile() const
{
    return folder + "/project/project.sttype";
}

bool ProjectSnapshot::write(QString *error) const
{
    QString reason;
    bool written = writeDescription(&reason);
    written = writeTrackLists(&reason) && written;
    written = writeStyleCopy(&reason) && written;
    if (error)
        *error = written ? QString() : reason;
    return written;
}

bool ProjectSnapshot::writeDescription(QString *error) const
{
    const QString path = descriptionFile();
    QSettings description(path, QSettings::IniFormat);
    // The file is replaced by a complete new one or left as it was.
    description.setAtomicSyncRequired(true);
    description.setValue("SoftName",
                         QCommonUtils::OrganizationName() + " " + QCommonUtils::ApplicationName());
    description.setValue("SoftVersion", kVersion);
    description.setValue("Platform", "Linux");
    description.setValue("Name", name);
    description.setValue("UUID", uuid);
    description.setValue("CreateDate", createDate);
    description.setValue("ModifyDate", modifyDate);
    if (description.value("IconData").toString().isEmpty()) {
        if (hasVideo) {
            QImage picture;
            if (!thumbnailFile.isEmpty() && picture.load(thumbnailFile)) {
                QBuffer png;
                png.open(QIODevice::WriteOnly);
                picture.save(&png, "PNG");
                description.setValue("IconData", "data:image/png;base64," +
                                                     QString::fromLatin1(png.data().toBase64()));
            }
        } else if (!styleIcon.isEmpty()) {
            // Without a video the project shows the picture of its style.
            description.setValue("IconData", styleIcon);
        }
    }
    description.sync();
    if (description.status() == QSettings::NoError)
        return true;
    if (error)
        *error = cannotWrite(path);
    return false;
}

bool ProjectSnapshot::writeTrackLists(QString *error) const
{
    const QString path = trackListFile();
    QDir().mkpath(folder + "/project");
    QSaveFile file(path);
    const bool written =
        file.open(QIODevice::WriteOnly) && printTrackLists([&file](const std::string &piece) {
            return file.write(piece.data(), qint64(piece.size())) == qint64(piece.size());
        }) &&
        file.commit();
    if (!written && error)
        *error = cannotWrite(path);
    return written;
}

bool ProjectSnapshot::writeStyleCopy(QString *error) const
{
    if (!styleError.isEmpty()) {
        if (error)
            *error = styleError;
        return false;
    }
    if (!hasStyleCopy)
        return true;
    // Written beside the old copy and renamed over it, so a failure keeps it.
    QSaveFile copy(styleFile());
    if (copy.open(QIODevice::WriteOnly) && copy.write(styleBytes) == styleBytes.size() &&
        copy.commit())
        return true;
    if (error)
        *error = cannotWrite(styleFile());
    return false;
}

QByteArray ProjectSnapshot::trackListText() const
{
    QByteArray text;
    printTrackLists([&text](const std::string &piece) {
        text.append(piece.data(), int(piece.size()));
        return true;
    });
    return text;
}

bool ProjectSnapshot::printTrackLists(
    const std::function<bool(const std::string &piece)> &take) const
{
    std::string piece;
    piece.reserve(kPieceBytes + kPieceBytes / 4);
    const auto handOn = [&](bool whenFull) {
        if (whenFull && piece.size() < kPieceBytes)
            return true;
        const bool taken = take(piece);
        piece.clear();
        return taken;
    };
    JsonTextWriter json(&piece);
    json.beginArray();
    int index = 0;
    for (const TrackList &list : trackLists) {
        json.beginObject();
        json.key("Index");
        json.value(double(index++));
        json.key("ListID");
        json.value(double(list.listId));
        if (!list.items.empty() || !list.otherItems.isEmpty()) {
            json.key("ItemList");
            json.beginArray();
            for (const VESDKManager::ItemJsonCopy &item : list.items) {
                json.beginObject();
                json.key("Item");
                json.value(item.text());
                json.endObject();
                if (!handOn(true))
                    return false;
            }
            for (const QString &item : list.otherItems) {
                json.beginObject();
                json.key("Item");
                json.value(item.toUtf8().constData());
                json.endObject();
                if (!handOn(true))
                    return false;
            }
            json.endArray();
        }
        json.endObject();
    }
    // Track lists no row took go back as they came, counted on.
    for (const QByteArray &kept : keptTracks) {
        cJSON *element = cJSON_ParseWithLength(kept.constData(), size_t(kept.size()));
        if (!element)
            continue;
        if (cJSON *number = cJSON_GetObjectItemCaseSensitive(element, "Index");
            cJSON_IsNumber(number))
            cJSON_SetNumberValue(number, index);
        json.value(element);
        cJSON_Delete(element);
        ++index;
    }
    json.endArray();
    return handOn(false);
}
