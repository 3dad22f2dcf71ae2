#pragma once

#include "engine/ItemJsonCopy.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <string>
#include <vector>

// What one save of a project writes, taken from the program on the
// interface thread in one go. Writing it needs nothing else, so a save may
// write it on another thread while the user goes on editing. Each write
// answers whether its file was written, with the reason (naming the file)
// when not; the file is then left as it was.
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

    bool writeDescription(QString *error) const;
    bool writeTrackLists(QString *error) const;
    bool writeStyleCopy(QString *error) const;
    // All three, each tried even after another failed; the reason is that of
    // the last failure.
    bool write(QString *error) const;

    // The track-list file's whole text.
    QByteArray trackListText() const;

private:
    // Prints the track-list file, handing the text on a piece at a time;
    // false as soon as a piece is refused.
    bool printTrackLists(const std::function<bool(const std::string &piece)> &take) const;
};
