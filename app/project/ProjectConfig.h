#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct cJSON;
class ProjectSnapshot;

namespace VESDKManager {
class CItemBaseInterface;
}

// The open project. A project is a folder holding its description file
// (name + ".stproj"), and a "project" sub-folder with the track lists
// ("project.tlconf"), the style copy ("project.sttype") and the media's
// thumbnails. The tracks themselves live in the engine's lists; this object
// names the folder, writes the files on save, relocates a project on save-as
// and reads everything back on open.
//
// Every save operation answers whether all of its files were written; after
// a failure lastError() names the file for the message the caller shows.
// A save in the background takes what the project holds at once and writes
// it on the writer thread; saves are written one after the other in the
// order they were asked for, and each is reported only once its files are
// written.
class ProjectConfig : public QObject
{
    Q_OBJECT

public:
    explicit ProjectConfig(QObject *parent = nullptr);
    ~ProjectConfig() override;

    // Empty texts ask for the untitled defaults: the projects root and a name
    // from the local time ("yyyyMMddHHmmss"). Makes the folder and its
    // "project" sub-folder; writes no file. False when a folder could not be
    // made.
    bool NewProject(const QString &folder, const QString &name);
    // With onClose, an empty untitled project is deleted instead of saved
    // (only when it holds nothing but the program's own files) and any other
    // empty project is left as it is. True when there was nothing to write.
    bool SaveProject(bool onClose);
    // The window closes although its save failed: an untitled project never
    // saved goes as an empty one does, when it holds only the program's own
    // files.
    void closeUnsaved();
    // What SaveProject(false) does, without holding up the window: the
    // project's contents are taken now (and the side panel's style edits
    // saved), the files are written on a worker thread, and `done` is called
    // on this thread once they are, with whether all were written and the
    // reason when not; not when `receiver` is gone by then. With no project
    // set, `done` is called at once.
    using SaveDone = std::function<void(bool saved, const QString &error)>;
    void SaveProjectInBackground(QObject *receiver, SaveDone done);
    // Whether a save in the background has not been reported yet.
    bool isSaving() const { return !m_saves.empty(); }
    // Waits until every save in the background is written, and reports them;
    // a save asked for while one is reported is waited for too. Every other
    // operation that saves, opens or makes a project waits so first: it then
    // reads and writes after them.
    void waitForSaves();
    // Called on the thread that writes a save in the background, just before
    // it writes; lets a test see where saves are written, and hold them.
    void setWriteHook(std::function<void()> hook) { m_writeHook = std::move(hook); }
    // Asks for a target file, then saves there.
    bool SaveProjectAs();
    // The steps after the file dialog: a target folder that holds anything
    // but what a Save As cut short left there, or another project, gets a
    // sub-folder of the new name, and so does one that another Save As takes
    // meanwhile; an existing description file there is refused with a
    // message.
    bool SaveProjectAs(const QString &chosenFile);
    // The project is saved whole at the new place and read back, and only
    // then becomes the open project there; an untitled project in the
    // projects root then leaves its old folder, any other stays where it was.
    // A description already at the new place, or another project's, is
    // refused, and a "project" folder there without one is taken over. Any
    // failure leaves the open project, and what the new place held, as they
    // were.
    bool SaveProjectTo(const QString &newFolder, const QString &newName);
    // Replaces the open project with the one whose description file is
    // `path`. A file that is missing or cannot be read leaves everything as
    // it was and answers false.
    bool OpenProject(const QString &path);

    // The load steps, in the order OpenProject runs them (the track lists from
    // the already parsed array of project.tlconf, null when it is missing).
    void LoadProjectInfo();
    void LoadTimeLineConfig(const cJSON *tracks);
    void LoadTrackList(const cJSON *element);
    void LoadStyleFile();

    // The save steps, in the order SaveProject runs them.
    bool SaveProjectInfo();
    bool SaveTimeLineConfig();
    // Copies the side panel's current style profile; with none, the old copy
    // stays.
    bool SaveStyleFile();
    bool SaveRecentDB();

    // Items of one engine list as the track-list file stores them: an array
    // of {"Item": item JSON}; null for a missing or empty list. The caller
    // owns the array.
    static cJSON *ItemList2Json(std::vector<VESDKManager::CItemBaseInterface *> *items);
    // Appends the "Item" texts of such an array.
    static void Json2ItemList(const cJSON *node, QList<QString> &items);
    // The track-list file's text: every engine list with its items, the
    // items its row's loader has not added yet, and what the opened file held
    // that no row could take.
    QByteArray TimeLineConfigText() const;
    // True when the project holds nothing to save: no engine list holds an
    // item, no row waits to load one, and nothing unplaced was kept. False
    // without a list container.
    bool IsProjectEmpty() const;

    QString projectFolder() const { return m_projectFolder; }
    QString projectName() const { return m_projectName; }
    QString uuid() const { return m_uuid; }
    QString createDate() const { return m_createDate; }
    // folder + "/" + name + ".stproj"; "" while no project is set.
    QString descriptionFile() const;
    QString timeLineConfigFile() const;
    QString styleFile() const;

    // What the last failed operation could not do, naming the file; "" after
    // a success.
    QString lastError() const { return m_lastError; }
    // The media files the opened project uses that are not where it says,
    // each once, in the order of its rows.
    QStringList missingMediaFiles() const { return m_missingMedia; }
    // What the opened project.tlconf held that no row could take, each
    // described for the user (its time and text, or its file).
    QStringList unplacedRecords() const { return m_unplacedRecords; }

    // Where untitled projects live: the "SaveProjectPath" folder (else the
    // documents folder) + "/projects".
    static QString projectsRoot();
    // True for a folder this program made for an untitled project and that
    // holds only files the program wrote there: a direct child of the
    // projects root, named "yyyyMMddHHmmss".
    static bool isDisposableUntitledFolder(const QString &folder);

    // Deletes the program's own files lying directly in `folder` (a
    // project's "project" sub-folder: the track lists, the style copy, the
    // media's pictures and thumbnail strips, and what their writes left when
    // they were killed), never a file of the user's nor a folder that holds
    // one, nor a file a live write holds; then the folder itself when that
    // leaves it empty. Answers the first entry that could not be deleted, ""
    // when none.
    static QString removeProgramFiles(const QString &folder);
    // What goes of a project's folder once its description is deleted:
    // what the program's killed writes left in it, and the program's files
    // of its "project" folder, unless that is a link or a mount point.
    // Answers as removeProgramFiles does.
    static QString removeDeletedProjectFiles(const QString &folder);
    // Removes what writes of the program that were killed left in the
    // project folder `folder`, in its "project" folder and in its strips:
    // their temporary files, and the mark of a Save As killed once the
    // description stood. Files of a write still going on stay.
    static void clearLeftovers(const QString &folder);

    // An item text with its thumbnail inside `folder`: a thumbnail path that
    // leads outside (by "..", or absolute) becomes the picture of that name
    // in the folder's "project" sub-folder, where the project keeps them.
    static QString itemJsonInsideFolder(const QString &json, const QString &folder);
    // The media file an item's JSON names ("" for items without one).
    static QString itemMediaFile(const QString &json);

private:
    struct SaveOutcome
    {
        bool saved = false;
        QString error;
    };
    // One save in the background, shared with the writer; `written` and
    // `outcome` are guarded by the writer's lock.
    struct WriteJob
    {
        std::shared_ptr<const ProjectSnapshot> snapshot;
        std::function<void()> hook;
        bool written = false;
        SaveOutcome outcome;
    };
    struct BackgroundSave
    {
        std::shared_ptr<WriteJob> job;
        QString descriptionFile;
        bool hasReceiver = false;
        QPointer<QObject> receiver;
        SaveDone done;
    };

    bool runSaveSteps();
    // Writes the project whole at another place and reads it back. Its
    // "project" folder is one that the copy makes, or one that a killed Save
    // As left, and is filled where it stands under the Save As's mark; the
    // description takes its name last, once every file it points to is
    // there. Any failure removes what the copy put there.
    bool placeCopy(const QString &newFolder, const QString &newName);
    // The program's files of `folder`, as removeProgramFiles, but the folder
    // stays.
    static QString removeProgramEntries(const QString &folder);
    // The old folder of a moved untitled project: its description and the
    // program's files go; the user's files stay.
    static void removeMovedUntitledFolder(const QString &folder, const QString &name);
    // Removes the program's files from the folder of the project `name`: its
    // description, what killed writes left, the program's files of its
    // "project" folder; then the folders that leaves empty.
    static void removeProjectFiles(const QString &folder, const QString &name);
    // The writer thread: writes the queued saves in turn, and ends when none
    // is left.
    void writeQueuedSaves();
    bool isWritten(const WriteJob &job);
    // What a save writes, taken on this thread: the three parts below.
    void takeSnapshot(ProjectSnapshot *snapshot);
    // The parts of what a save writes. Taking the style copy first writes
    // the side panel's unsaved style edits into their profiles; false when
    // they, or the profile, could not be.
    void takeDescription(ProjectSnapshot *snapshot) const;
    void takeTrackLists(ProjectSnapshot *snapshot) const;
    bool takeStyleCopy(ProjectSnapshot *snapshot);
    // Reports, in order, the saves in the background whose files are written.
    void reportWrittenSaves();
    // A row's loader could not add an item: its text is kept for the file.
    void keepRefusedItem(int listId, const QString &json);
    // Tells the user what the opened file held that no row took, once every
    // row has finished loading.
    void reportUnplacedRecords();
    void forgetUnplacedRecords();
    // Writes the side panel's unsaved style edits into their profiles.
    bool saveStyleEdits();
    // Empties the timeline's rows and the engine's lists.
    static void clearTracks();
    bool fail(const QString &message);
    void setProject(const QString &folder, const QString &name);

    QString m_projectFolder;
    QString m_projectName;
    QString m_uuid;
    QString m_createDate;
    QString m_lastError;
    // Whether the last SaveProjectTo failed because another Save As, or
    // another project's save, took its place meanwhile.
    bool m_placeTaken = false;
    QStringList m_missingMedia;
    // Records of the opened track-list file that no row took; every save
    // writes them back as they were. Track lists whose id has no row (printed
    // JSON), and item texts the engine refused, by list id.
    QList<QByteArray> m_keptTracks;
    QHash<int, QStringList> m_keptItems;
    QStringList m_unplacedRecords;
    bool m_unplacedReported = true;
    // The saves in the background not yet reported, oldest first.
    std::deque<BackgroundSave> m_saves;
    std::function<void()> m_writeHook;
    // The writer: its queue, and whether it runs; a thread lives only while
    // there are saves to write.
    std::mutex m_writerLock;
    std::condition_variable m_saveWritten;
    std::deque<std::shared_ptr<WriteJob>> m_writeQueue;
    bool m_writerRunning = false;
    std::thread m_writer;
};
