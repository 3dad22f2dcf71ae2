#pragma once

#include "engine/ItemJsonCopy.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class WholeFile;

// What one save of a project writes, taken from the program on the
// interface thread in one go. Writing it needs nothing else, so a save may
// write it on another thread while the user goes on editing. Each write
// answers whether its files were written whole, with the reason (naming the
// file and the system's word for it) when not; the files are then left as
// they were.
class ProjectSnapshot
{
public:
    // One engine list as the track-list file holds it: its items, then the
    // texts of those its row has not placed yet (still loading, or refused
    // when the project was opened).
    struct TrackList
    {
        int listId = 0;
        std::vector<VESDKManager::ItemJsonCopy> items;
        QList<QString> otherItems;
    };

    QString folder;
    QString name;

    // The description file's values.
    QString uuid;
    QString createDate;
    QString modifyDate;
    // The picture of a description that has none yet: the main video's
    // thumbnail (when there is a main video), else the style's icon text.
    bool hasVideo = false;
    QString thumbnailFile;
    QString styleIcon;
    // A description whose other keys, its picture among them, the written
    // one keeps: the original's, when the project is written elsewhere. ""
    // keeps those of the description being replaced.
    QString descriptionBase;

    std::vector<TrackList> trackLists;
    // Track lists of the opened file that no row took, as they were read.
    QList<QByteArray> keptTracks;

    // The style copy: the current profile's file as it was read, or why it
    // could not be.
    bool hasStyleCopy = false;
    QByteArray styleBytes;
    QString styleError;

    QString descriptionFile() const;
    QString trackListFile() const;
    QString styleFile() const;

    // `written`, when given, gets the description file's bytes.
    bool writeDescription(QString *error, QByteArray *written = nullptr) const;
    bool writeTrackLists(QString *error) const;
    bool writeStyleCopy(QString *error) const;
    // All three. The track lists and the style copy are written whole beside
    // their files, then the description, and only then do they take their
    // names: a failure leaves every earlier file as it was. A style profile
    // that could not be read is reported, and the rest saved all the same.
    bool write(QString *error) const;
    // The track lists and the style copy into `subFolder`, a place for the
    // project's "project" folder; `digest` gets that of the track lists.
    bool writeContents(const QString &subFolder, QByteArray *digest, QString *error) const;
    // Whether the files at the project's place hold what was written: the
    // description `description`, the track lists `trackListDigest`, the style
    // copy its bytes.
    bool matchesFiles(const QByteArray &description, const QByteArray &trackListDigest,
                      QString *error) const;

    // The track-list file's whole text.
    QByteArray trackListText() const;

private:
    // Writes the track lists (and the style copy, with `style`) in full and
    // readies them: their commits then only rename.
    bool prepareContents(WholeFile *tracks, WholeFile *style, QByteArray *digest,
                         QString *error) const;
    // Prints the track-list file, handing the text on a piece at a time;
    // false as soon as a piece is refused.
    bool printTrackLists(const std::function<bool(const std::string &piece)> &take) const;
};
