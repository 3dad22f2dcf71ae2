/*
 * Writes one snapshot of a project to disk: the description settings file, the track-list JSON
 * printed in pieces, and the style copy. Each file is written in full beside its target through
 * WholeFile and only then committed, so a failed step leaves every earlier file as it was. write()
 * readies the track lists and style copy, writes the description, and only then commits the other
 * two. For a copy to another place, writeContents fills a given sub-folder and yields an MD5
 * digest of the track lists, and matchesFiles reads the files back and compares them against that
 * digest, the description bytes and the style bytes.
 */
#include "app/project/ProjectSnapshot.h"

#include "app/project/ProjectConfig.h"
#include "common/QCommonUtils.h"
#include "common/WholeFile.h"
#include "engine/JsonTextWriter.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>

#include <cjson/cJSON.h>

using MyQtCustom::QCommonUtils;
using VESDKManager::JsonTextWriter;

namespace {

// The text the description stores under "SoftVersion".
const char *const kVersion = "1.0.41";
const char *const kTrackListName = "project.tlconf";
const char *const kStyleName = "project.sttype";

// The track-list file goes to disk in pieces of about this size, so a large
// project is never held twice in memory.
constexpr size_t kPieceBytes = 1 << 20;

// Gives a readied file its name; `file` null has nothing to commit.
bool commitWhole(WholeFile *file, QString *error)
{
    // A null file stands for a part this save does not write (no style copy), so it counts as
    // committed.
    if (!file || file->commit())
        return true;
    if (error)
        *error = file->failureText();
    return false;
}

QString doesNotHoldWhatWasWritten(const QString &path)
{
    return ProjectConfig::tr("The project file %1 does not hold what was written.").arg(path);
}

} // namespace

QString ProjectSnapshot::descriptionFile() const
{
    return folder + "/" + name + ".stproj";
}

QString ProjectSnapshot::trackListFile() const
{
    return folder + "/project/" + kTrackListName;
}

QString ProjectSnapshot::styleFile() const
{
    return folder + "/project/" + kStyleName;
}

bool ProjectSnapshot::write(QString *error) const
{
    // A save killed earlier may have left its files half-way.
    ProjectConfig::clearLeftovers(folder);
    QDir().mkpath(folder + "/project");
    WholeFile tracks(trackListFile());
    WholeFile style(styleFile());
    // Without a style copy the old file is left alone: the null pointer makes prepareContents and
    // commitWhole skip it.
    WholeFile *const styleCopy = hasStyleCopy ? &style : nullptr;
    QString reason;
    // The description is the last file that can run out of room; once it is
    // written the others only take their names.
    bool written = prepareContents(&tracks, styleCopy, nullptr, &reason) &&
                   writeDescription(&reason) && commitWhole(&tracks, &reason) &&
                   commitWhole(styleCopy, &reason);
    // A style profile that could not be read does not stop the other files from being saved, but
    // the save still answers false with that reason.
    if (written && !styleError.isEmpty()) {
        written = false;
        reason = styleError;
    }
    if (!written && error)
        *error = reason;
    return written;
}

bool ProjectSnapshot::writeDescription(QString *error, QByteArray *written) const
{
    const QString path = descriptionFile();
    // When the base is the description itself, nothing is copied here; keys are copied only from a
    // different file.
    const QString base = descriptionBase.isEmpty() ? path : descriptionBase;
    const auto fill = [&](QSettings &description) {
        // The original's keys are set first, so the values below replace theirs and every other
        // key, IconData among them, carries over.
        if (base != path && QFileInfo::exists(base)) {
            const QSettings original(base, QSettings::IniFormat);
            const QStringList keys = original.allKeys();
            for (const QString &key : keys)
                description.setValue(key, original.value(key));
        }
        description.setValue("SoftName", QCommonUtils::OrganizationName() + " " +
                                             QCommonUtils::ApplicationName());
        description.setValue("SoftVersion", kVersion);
        description.setValue("Platform", "Linux");
        description.setValue("Name", name);
        description.setValue("UUID", uuid);
        description.setValue("CreateDate", createDate);
        description.setValue("ModifyDate", modifyDate);
        // A picture that is already there, whether copied or in the file, is kept; a new one is
        // made only for a description without one.
        if (!description.value("IconData").toString().isEmpty())
            return;
        if (hasVideo) {
            QImage picture;
            // The thumbnail is encoded as PNG and stored as a base64 data URL; a thumbnail that
            // cannot be loaded leaves IconData unset.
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
    };
    return WholeFile::writeSettings(path, fill, error, written);
}

bool ProjectSnapshot::writeTrackLists(QString *error) const
{
    QDir().mkpath(folder + "/project");
    WholeFile tracks(trackListFile());
    return prepareContents(&tracks, nullptr, nullptr, error) && commitWhole(&tracks, error);
}

bool ProjectSnapshot::writeStyleCopy(QString *error) const
{
    // A style profile that could not be read fails this write, even though there are no bytes to
    // write.
    if (!styleError.isEmpty()) {
        if (error)
            *error = styleError;
        return false;
    }
    // With no style copy there is nothing to write, and that counts as success.
    return !hasStyleCopy || WholeFile::write(styleFile(), styleBytes, error);
}

bool ProjectSnapshot::writeContents(const QString &subFolder, QByteArray *digest,
                                    QString *error) const
{
    WholeFile tracks(subFolder + "/" + kTrackListName);
    WholeFile style(subFolder + "/" + kStyleName);
    WholeFile *const styleCopy = hasStyleCopy ? &style : nullptr;
    // These are the same steps as write() without the description, into a folder the caller
    // chooses.
    return prepareContents(&tracks, styleCopy, digest, error) && commitWhole(&tracks, error) &&
           commitWhole(styleCopy, error);
}

bool ProjectSnapshot::prepareContents(WholeFile *tracks, WholeFile *style, QByteArray *digest,
                                      QString *error) const
{
    // The MD5 hash covers exactly the pieces handed to the file, so matchesFiles can check the
    // file on disk without keeping the text.
    QCryptographicHash hash(QCryptographicHash::Md5);
    const bool printed =
        tracks->open() && printTrackLists([tracks, &hash](const std::string &piece) {
            hash.addData(piece.data(), int(piece.size()));
            return tracks->write(piece.data(), qint64(piece.size()));
        });
    // A failure to open, print or ready the file is reported with the track file's own failure
    // text.
    if (!printed || !tracks->prepare()) {
        if (error)
            *error = tracks->failureText();
        return false;
    }
    if (digest)
        *digest = hash.result();
    // The style copy is written only after the track lists are readied.
    if (style && !(style->open() && style->write(styleBytes) && style->prepare())) {
        if (error)
            *error = style->failureText();
        return false;
    }
    return true;
}

bool ProjectSnapshot::matchesFiles(const QByteArray &description, const QByteArray &trackListDigest,
                                   QString *error) const
{
    const auto mismatch = [error](const QString &path) {
        if (error)
            *error = doesNotHoldWhatWasWritten(path);
        return false;
    };
    QFile written(descriptionFile());
    // The description is compared byte for byte with the bytes writeDescription reported.
    if (!written.open(QIODevice::ReadOnly) || written.readAll() != description)
        return mismatch(descriptionFile());

    QFile tracks(trackListFile());
    QCryptographicHash hash(QCryptographicHash::Md5);
    // addData reading from the file answers false when the read fails, and that counts as a
    // mismatch.
    if (!tracks.open(QIODevice::ReadOnly) || !hash.addData(&tracks) ||
        hash.result() != trackListDigest)
        return mismatch(trackListFile());

    QFile style(styleFile());
    // The style file is checked only when this snapshot wrote one.
    if (hasStyleCopy && (!style.open(QIODevice::ReadOnly) || style.readAll() != styleBytes))
        return mismatch(styleFile());
    return true;
}

QByteArray ProjectSnapshot::trackListText() const
{
    QByteArray text;
    // `take` always accepts, so the whole text is gathered in one array.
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
    // A piece can grow past kPieceBytes by one item before it is handed on, hence the extra
    // quarter.
    piece.reserve(kPieceBytes + kPieceBytes / 4);
    // handOn(true) passes the piece on only once it reaches kPieceBytes, while handOn(false)
    // always passes it on. For example, with items of 300 KiB, the piece is handed on after the
    // fourth item, at 1200 KiB.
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
        // Index counts from 0 across all written lists, and the kept lists continue that count.
        json.value(double(index++));
        json.key("ListID");
        json.value(double(list.listId));
        // A list with no items is written without an "ItemList" key.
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
        // A kept record that no longer parses is dropped and takes no index.
        cJSON *element = cJSON_ParseWithLength(kept.constData(), size_t(kept.size()));
        if (!element)
            continue;
        // Kept lists are renumbered to follow the written ones: after three written lists, the
        // first kept one gets Index 3.
        if (cJSON *number = cJSON_GetObjectItemCaseSensitive(element, "Index");
            cJSON_IsNumber(number))
            cJSON_SetNumberValue(number, index);
        json.value(element);
        cJSON_Delete(element);
        ++index;
    }
    json.endArray();
    // The last piece is handed on however small it is, so the closing bracket always reaches the
    // file.
    return handOn(false);
}
