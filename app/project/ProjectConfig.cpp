#include "app/project/ProjectConfig.h"

#include "app/project/ProjectSnapshot.h"
#include "app/project/RecentProjectStore.h"
#include "app/project/SaveAsMark.h"
#include "app/services/MainWindowServices.h"
#include "common/QCommonUtils.h"
#include "common/StartThread.h"
#include "common/WholeFile.h"
#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CVideoItemInterface.h"
#include "engine/EngineUtils.h"
#include "engine/ItemJson.h"
#include "engine/ItemJsonCopy.h"
#include "engine/SDKUtils.h"
#include "engine/VDstData.h"
#include "style/AttrabuteWidget.h"
#include "style/ProfileItemData.h"
#include "style/ProfileSaveNotice.h"
#include "timeline/CTrackItem.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "widgets/MyQMessageBox.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using MyQtCustom::QCommonUtils;
using VESDKManager::CItemBaseInterface;
using VESDKManager::CItemlistInterface;
using VESDKManager::CMediaManagerInterface;

namespace {

const char *const kDateFormat = "yyyy-MM-dd HH:mm:ss";
const char *const kUntitledFormat = "yyyyMMddHHmmss";
const char *const kTrackListName = "project.tlconf";
const char *const kStyleName = "project.sttype";
const QDir::Filters kEveryEntry =
    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

struct JsonDeleter
{
    void operator()(cJSON *node) const { cJSON_Delete(node); }
};
using JsonTree = std::unique_ptr<cJSON, JsonDeleter>;

std::list<CItemlistInterface *> *engineLists()
{
    return CMediaManagerInterface::getInstance()->getTimeLineList();
}

TimeLineWidget *timelinePanel()
{
    MainWindowServices *services = MainWindowServices::instance();
    return services ? services->timeline() : nullptr;
}

AttrabuteWidget *sidePanel()
{
    MainWindowServices *services = MainWindowServices::instance();
    return services ? services->sidePanel() : nullptr;
}

ProfileItemData *currentStyleProfile()
{
    AttrabuteWidget *panel = sidePanel();
    return panel ? panel->currentStyleProfile() : nullptr;
}

bool isUntitledName(const QString &name)
{
    static const QRegularExpression digits("^[0-9]{14}$");
    return digits.match(name).hasMatch() && QDateTime::fromString(name, kUntitledFormat).isValid();
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes a folder and the ones above it that are missing; `reason` gets the
// system's word for the first that could not be made, and `made`, when
// given, each folder made, outermost first.
bool makeFolders(const QString &folder, QString *reason, QStringList *made = nullptr)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).absolutePath();
    if (parent != path && !makeFolders(parent, reason, made))
        return false;
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) {
        if (made)
            *made << path;
        return true;
    }
    // Taken before the look below, which sets its own.
    const int error = errno;
    if (QFileInfo(path).isDir())
        return true;
    *reason = systemReason(error == EEXIST ? ENOTDIR : error);
    return false;
}

// Removes the folders `makeFolders` made, innermost first, as far as each
// is left empty.
void removeMadeFolders(const QStringList &made)
{
    for (auto folder = made.crbegin(); folder != made.crend(); ++folder)
        QDir().rmdir(*folder);
}

// A temporary file of a write of the program's, or a work folder of its
// settings: it carries the program's mark, and is never the user's.
bool isProgramTemporary(const QFileInfo &entry)
{
    return (entry.isFile() || entry.isDir()) && !entry.isSymLink() &&
           WholeFile::isTemporaryName(entry.fileName());
}

// What a write of the program killed part way left: a temporary that
// nobody holds any more. One that a live write holds is that write's.
bool isLeftover(const QFileInfo &entry)
{
    return WholeFile::isLeftover(entry.filePath());
}

// Same folder, whatever way the path was spelt.
QString canonicalFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

// Removes the file at `path` when it is a file, never a link.
void removeOwnFile(const QString &path)
{
    const QFileInfo file(path);
    if (file.isFile() && !file.isSymLink())
        QFile::remove(path);
}

// What a thumbnail strip holds: its pictures and its description, and what
// their writes leave when they are cut off.
bool isStripFile(const QFileInfo &entry)
{
    static const QRegularExpression stripFile("^([0-9]+\\.bmp|config)$");
    if (entry.isSymLink() || !entry.isFile())
        return false;
    return stripFile.match(entry.fileName()).hasMatch() || isProgramTemporary(entry);
}

const QRegularExpression &stripFolderName()
{
    static const QRegularExpression name("^[0-9a-fA-F]{32}_thumb$");
    return name;
}

// What the system tells of a folder being a mount point.
enum class Mount { None, Root, Unknown };

// Whether `path` is a mount point: another disk mounted there, or a folder
// bound there from elsewhere. What lies behind it is no more the folder's
// than what lies behind a link; a link itself is none, and so is a path that
// is not there. When the system cannot tell, the answer is Unknown and the
// reason goes to the log: whoever asks keeps what lies behind it.
Mount mountAt(const QString &path)
{
    const auto cannotTell = [&path](int error) {
        qWarning().noquote() << "project: cannot tell whether" << path
                             << "is a mount point (" + systemReason(error) +
                                    "); nothing removed through it";
        return Mount::Unknown;
    };
    const QByteArray name = QFile::encodeName(path);
    // The system marks the root of each mount, a folder bound from the same
    // disk too, and needs no look at the folder that holds it for that.
    struct statx own = {};
    if (::statx(AT_FDCWD, name.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &own) != 0)
        return errno == ENOENT ? Mount::None : cannotTell(errno);
    const bool marked = (own.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
    if (marked && (own.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
        return Mount::Root;
    // Another disk shows by its device as well, and on a system that marks no
    // mount by its device alone: there a holder that cannot be read leaves
    // the question open.
    struct stat holder = {};
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &holder) != 0)
        return marked ? Mount::None : cannotTell(errno);
    return makedev(own.stx_dev_major, own.stx_dev_minor) != holder.st_dev ? Mount::Root
                                                                          : Mount::None;
}

// What the system cannot tell counts as a mount point.
bool isMountPoint(const QString &path)
{
    return mountAt(path) != Mount::None;
}

bool isStripFolder(const QFileInfo &entry)
{
    return entry.isDir() && !entry.isSymLink() &&
           stripFolderName().match(entry.fileName()).hasMatch();
}

// The names of what the program puts in a project's "project" folder.
bool hasProgramName(const QString &name)
{
    static const QRegularExpression mediaPicture("^[0-9a-fA-F]{32}_thumb(_wav)?\\.png$");
    return name == kTrackListName || name == kStyleName || mediaPicture.match(name).hasMatch() ||
           stripFolderName().match(name).hasMatch() || SaveAsMark::isMarkName(name);
}

// The files a project's "project" sub-folder gets from this program: the
// track lists, the style copy, and per imported media (named by the digest
// of the media file) its first frame, its waveform and its thumbnail strip;
// what their writes leave when they are cut off, and the mark of a Save As.
bool isProgramFile(const QFileInfo &entry)
{
    if (entry.isSymLink())
        return false;
    if (entry.isDir()) {
        // A strip mounted there holds pictures the program did not put there.
        if (!isStripFolder(entry) || isMountPoint(entry.filePath()))
            return false;
        const QFileInfoList strip = QDir(entry.filePath()).entryInfoList(kEveryEntry);
        return std::all_of(strip.begin(), strip.end(), isStripFile);
    }
    return entry.isFile() && (hasProgramName(entry.fileName()) || isProgramTemporary(entry));
}

// Whether a folder holds a project's description; with a name, another
// than that project's.
bool holdsOtherDescription(const QString &folder, const QString &name = QString())
{
    const QFileInfoList entries = QDir(folder).entryInfoList(kEveryEntry);
    return std::any_of(entries.begin(), entries.end(), [&name](const QFileInfo &entry) {
        return entry.isFile() && entry.fileName().endsWith(".stproj", Qt::CaseInsensitive) &&
               (name.isEmpty() || entry.fileName() != name + ".stproj");
    });
}

// Whether `folder` holds nothing but what killed writes of the program left,
// and, for the Save As that holds it, its mark.
bool holdsOnlyLeftovers(const QString &folder, bool markHeld = false)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(kEveryEntry);
    return std::all_of(entries.begin(), entries.end(), [markHeld](const QFileInfo &entry) {
        return isLeftover(entry) || (markHeld && SaveAsMark::isMarkName(entry.fileName()));
    });
}

// Whether a Save As may fill the "project" folder `entry`: one that a killed
// Save As left, or one that holds nothing but what killed writes of the
// program left. A link there named as the program's files are leads
// elsewhere, and is never written through: such a folder is someone's own.
bool isFreeProjectFolder(const QFileInfo &entry)
{
    if (!entry.isDir() || entry.isSymLink())
        return false;
    const QFileInfoList entries = QDir(entry.filePath()).entryInfoList(kEveryEntry);
    if (std::any_of(entries.begin(), entries.end(), [](const QFileInfo &inner) {
            return inner.isSymLink() && hasProgramName(inner.fileName());
        }))
        return false;
    return SaveAsMark::stateOf(entry.filePath()) == SaveAsMark::State::Abandoned ||
           holdsOnlyLeftovers(entry.filePath());
}

// Whether `folder` holds a "project" entry that a Save As may not fill.
bool holdsTakenProjectFolder(const QString &folder)
{
    const QFileInfo project(folder + "/project");
    return (project.exists() || project.isSymLink()) && !isFreeProjectFolder(project);
}

// Whether a Save As must not land in `folder` itself: it holds anything but
// a "project" folder it may fill and what killed writes of the program left.
bool holdsAnything(const QString &folder)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(kEveryEntry);
    return std::any_of(entries.begin(), entries.end(), [](const QFileInfo &entry) {
        if (isLeftover(entry))
            return false;
        return entry.fileName() != "project" || !isFreeProjectFolder(entry);
    });
}

// A description file is INI text with at least one key; the settings reader
// takes any bytes without complaint, so pictures and binaries are caught here.
bool isDescriptionFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.readAll().contains('\0'))
        return false;
    const QSettings description(path, QSettings::IniFormat);
    return description.status() == QSettings::NoError && !description.allKeys().isEmpty();
}

// Whether an item text may name `key`: it holds the name, or a \u escape
// that could spell it. Spares parsing the many item texts that cannot.
bool mayHoldKey(const QString &json, QLatin1String key)
{
    return json.contains(key) || json.contains(QLatin1String("\\u"));
}

// One item record of the track-list file as the user knows it: its start
// time and its text or its file.
QString describeItemRecord(const QString &json)
{
    const QByteArray text = json.toUtf8();
    JsonTree root(cJSON_ParseWithLength(text.constData(), static_cast<size_t>(text.size())));
    if (!cJSON_IsObject(root.get()))
        return ProjectConfig::tr("an unreadable item");
    QString time;
    const cJSON *base = cJSON_GetObjectItemCaseSensitive(root.get(), "CBaseContext");
    if (cJSON_IsString(base) && base->valuestring) {
        JsonTree inner(cJSON_Parse(base->valuestring));
        const cJSON *start = cJSON_GetObjectItemCaseSensitive(inner.get(), "TimeLineStartPos");
        if (cJSON_IsNumber(start))
            time = QCommonUtils::TimetoString2(qint64(start->valuedouble)) + " ";
    }
    const cJSON *subtitle = cJSON_GetObjectItemCaseSensitive(root.get(), "text");
    const cJSON *file = cJSON_GetObjectItemCaseSensitive(root.get(), "FileName");
    if (cJSON_IsString(subtitle) && subtitle->valuestring) {
        QString words = QString::fromUtf8(subtitle->valuestring).simplified();
        if (words.size() > 40)
            words = words.left(40) + "...";
        return time + "\"" + words + "\"";
    }
    if (cJSON_IsString(file) && file->valuestring)
        return time + QFileInfo(QString::fromUtf8(file->valuestring)).fileName();
    return time + ProjectConfig::tr("an item of an unknown kind");
}

// A media item's picture size, "W x H", when it is larger than the engine
// composes in; "" for every other record.
QString oversizedPicture(const QString &json)
{
    if (!mayHoldKey(json, QLatin1String("Info")))
        return QString();
    const QByteArray text = json.toUtf8();
    JsonTree root(cJSON_ParseWithLength(text.constData(), static_cast<size_t>(text.size())));
    const cJSON *info = cJSON_GetObjectItemCaseSensitive(root.get(), "Info");
    if (!cJSON_IsString(info) || !info->valuestring)
        return QString();
    MyUtilsDecoder::VACoderINFO media;
    VESDKManager::SDKUtils::SetJson_VACoderINFO(&media, info->valuestring);
    if (media.Width <= VESDKManager::kMaxFrameSide && media.Height <= VESDKManager::kMaxFrameSide)
        return QString();
    return QStringLiteral("%1 x %2").arg(media.Width).arg(media.Height);
}

// A track's list id, when the number the file holds is one an int can be.
bool readListId(const cJSON *number, int *id)
{
    const double value = number->valuedouble;
    if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()))
        return false;
    *id = int(value);
    return true;
}

// A number of the file as it is written there.
QString numberText(const cJSON *number)
{
    char *printed = cJSON_PrintUnformatted(number);
    const QString text = printed ? QString::fromUtf8(printed) : QString();
    cJSON_free(printed);
    return text;
}

} // namespace

ProjectConfig::ProjectConfig(QObject *parent) : QObject(parent) {}

ProjectConfig::~ProjectConfig()
{
    // The queued saves are written; their reports have no one left to go to.
    if (m_writer.joinable())
        m_writer.join();
}

QString ProjectConfig::descriptionFile() const
{
    if (m_projectFolder.isEmpty())
        return QString();
    return m_projectFolder + "/" + m_projectName + ".stproj";
}

QString ProjectConfig::timeLineConfigFile() const
{
    return m_projectFolder.isEmpty() ? QString() : m_projectFolder + "/project/project.tlconf";
}

QString ProjectConfig::styleFile() const
{
    return m_projectFolder.isEmpty() ? QString() : m_projectFolder + "/project/project.sttype";
}

QString ProjectConfig::projectsRoot()
{
    return QCommonUtils::GetDefaultPath("SaveProjectPath") + "/projects";
}

bool ProjectConfig::isDisposableUntitledFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink() || !isUntitledName(info.fileName()))
        return false;
    if (canonicalFolder(info.absolutePath()) != canonicalFolder(projectsRoot()))
        return false;
    const QString description = info.fileName() + ".stproj";
    const QFileInfoList entries = QDir(folder).entryInfoList(kEveryEntry);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == description && entry.isFile() && !entry.isSymLink())
            continue;
        if (isProgramTemporary(entry))
            continue;
        if (entry.fileName() != "project" || !entry.isDir() || entry.isSymLink())
            return false;
        const QFileInfoList inner = QDir(entry.filePath()).entryInfoList(kEveryEntry);
        if (!std::all_of(inner.begin(), inner.end(), isProgramFile))
            return false;
    }
    return true;
}

QString ProjectConfig::removeProgramEntries(const QString &folder)
{
    QString failed;
    // A file a live write holds stays, and with it its folder.
    WholeFile::clearLeftovers(folder);
    SaveAsMark::removeAbandoned(folder);
    const QFileInfoList entries = QDir(folder).entryInfoList(kEveryEntry);
    for (const QFileInfo &entry : entries) {
        if (!isProgramFile(entry) || isProgramTemporary(entry) ||
            SaveAsMark::isMarkName(entry.fileName()))
            continue;
        // A thumbnail strip holds nothing but its pictures and their
        // description, so it goes whole.
        if (entry.isDir()) {
            WholeFile::clearLeftovers(entry.filePath());
            const QFileInfoList strip = QDir(entry.filePath()).entryInfoList(kEveryEntry);
            for (const QFileInfo &file : strip) {
                if (!isProgramTemporary(file))
                    QFile::remove(file.filePath());
            }
            QDir().rmdir(entry.filePath());
        } else {
            QFile::remove(entry.filePath());
        }
        if (QFileInfo::exists(entry.filePath()) && failed.isEmpty())
            failed = entry.filePath();
    }
    return failed;
}

QString ProjectConfig::removeProgramFiles(const QString &folder)
{
    const QString failed = removeProgramEntries(folder);
    QDir().rmdir(folder);
    return failed;
}

QString ProjectConfig::removeDeletedProjectFiles(const QString &folder)
{
    WholeFile::clearLeftovers(folder);
    // A description that stands there (the deleted one renamed, or another
    // project's) is what the "project" folder belongs to.
    if (holdsOtherDescription(folder))
        return QString();
    // A "project" link, or a mount point there (another disk, or a folder
    // bound from elsewhere), leads to files kept elsewhere, the user's or
    // another project's: the program did not put them there.
    const QFileInfo subFolder(folder + "/project");
    if (subFolder.isSymLink()) {
        qWarning().noquote() << "project: nothing removed through the link" << subFolder.filePath();
        return QString();
    }
    // Where the system cannot tell, the log says so already.
    const Mount mount = mountAt(subFolder.filePath());
    if (mount == Mount::Root)
        qWarning().noquote() << "project: nothing removed through the mount point"
                             << subFolder.filePath();
    return mount == Mount::None ? removeProgramFiles(subFolder.filePath()) : QString();
}

void ProjectConfig::clearLeftovers(const QString &folder)
{
    WholeFile::clearLeftovers(folder);
    WholeFile::clearLeftovers(folder + "/project");
    // A project whose Save As was killed once its description stood keeps
    // the Save As's mark.
    SaveAsMark::removeAbandoned(folder + "/project");
    // Writes cut short leave their files in the strips too.
    const QFileInfoList entries = QDir(folder + "/project").entryInfoList(kEveryEntry);
    for (const QFileInfo &entry : entries) {
        if (isStripFolder(entry))
            WholeFile::clearLeftovers(entry.filePath());
    }
}

void ProjectConfig::removeProjectFiles(const QString &folder, const QString &name)
{
    const QString description = folder + "/" + name + ".stproj";
    if (QFileInfo(description).isFile() && !QFileInfo(description).isSymLink())
        QFile::remove(description);
    removeDeletedProjectFiles(folder);
    QDir().rmdir(folder);
}

bool ProjectConfig::fail(const QString &message)
{
    m_lastError = message;
    qWarning().noquote() << "project:" << message;
    return false;
}

void ProjectConfig::setProject(const QString &folder, const QString &name)
{
    QString cleaned = QDir::fromNativeSeparators(folder);
    while (cleaned.length() > 1 && cleaned.endsWith("/"))
        cleaned.chop(1);
    m_projectFolder = cleaned;
    m_projectName = name;
}

bool ProjectConfig::NewProject(const QString &folder, const QString &name)
{
    waitForSaves();
    m_lastError.clear();
    // One clock reading for the name, the identity and the creation date.
    QDateTime now = QDateTime::currentDateTime();
    const QString parent = folder.isEmpty() ? projectsRoot() : folder;
    QString projectName = name;
    if (projectName.isEmpty()) {
        projectName = now.toString(kUntitledFormat);
        // Two untitled projects begun within one second must not share a folder.
        while (QFileInfo::exists(parent + "/" + projectName)) {
            now = now.addSecs(1);
            projectName = now.toString(kUntitledFormat);
        }
    }
    const QString projectFolder = parent + "/" + projectName;
    setProject(projectFolder, projectName);
    forgetUnplacedRecords();
    const QString stamp = now.toString(kDateFormat);
    m_uuid = QCommonUtils::GetStringMD5(projectName + stamp);
    m_createDate = stamp;
    QString reason;
    if (!makeFolders(m_projectFolder + "/project", &reason))
        return fail(
            tr("The project folder %1 could not be created: %2").arg(m_projectFolder, reason));
    return true;
}

bool ProjectConfig::SaveProject(bool onClose)
{
    waitForSaves();
    m_lastError.clear();
    if (m_projectFolder.isEmpty())
        return true;
    if (!onClose || !engineLists() || !IsProjectEmpty())
        return runSaveSteps();
    // An empty project is not written on close, but style edits belong to
    // the user's profiles, which outlive it.
    if (!saveStyleEdits())
        return false;
    // Only an untitled folder the program made, holding nothing but the
    // program's own files, goes away.
    if (isDisposableUntitledFolder(m_projectFolder))
        removeProjectFiles(m_projectFolder, m_projectName);
    return true;
}

void ProjectConfig::closeUnsaved()
{
    waitForSaves();
    // A project saved before keeps what that save wrote.
    if (m_projectFolder.isEmpty() || QFileInfo::exists(descriptionFile()))
        return;
    if (isDisposableUntitledFolder(m_projectFolder))
        removeProjectFiles(m_projectFolder, m_projectName);
}

bool ProjectConfig::runSaveSteps()
{
    ProjectSnapshot snapshot;
    takeSnapshot(&snapshot);
    QString error;
    if (!snapshot.write(&error))
        return fail(error);
    // The list of recent projects is a convenience: a failure there is logged
    // but leaves the project itself saved.
    SaveRecentDB();
    return true;
}

void ProjectConfig::SaveProjectInBackground(QObject *receiver, SaveDone done)
{
    m_lastError.clear();
    if (m_projectFolder.isEmpty()) {
        if (done)
            done(true, QString());
        return;
    }
    auto snapshot = std::make_shared<ProjectSnapshot>();
    takeSnapshot(snapshot.get());
    auto job = std::make_shared<WriteJob>();
    job->snapshot = std::move(snapshot);
    job->hook = m_writeHook;
    BackgroundSave save;
    save.job = job;
    save.descriptionFile = descriptionFile();
    save.hasReceiver = receiver != nullptr;
    save.receiver = receiver;
    save.done = std::move(done);
    m_saves.push_back(std::move(save));

    std::unique_lock<std::mutex> lock(m_writerLock);
    m_writeQueue.push_back(std::move(job));
    if (m_writerRunning)
        return;
    // A writer that found its queue empty has ended, or is about to.
    m_writerRunning = true;
    lock.unlock();
    if (m_writer.joinable())
        m_writer.join();
    // Where the system starts no more threads, the save is written here,
    // and reported as any other.
    std::string reason;
    const auto write = [this] { writeQueuedSaves(); };
    if (!startThread(&m_writer, write, &reason)) {
        qWarning("project: no thread could be started to write the save (%s): written at once",
                 reason.c_str());
        writeQueuedSaves();
    }
}

void ProjectConfig::writeQueuedSaves()
{
    std::unique_lock<std::mutex> lock(m_writerLock);
    while (!m_writeQueue.empty()) {
        const std::shared_ptr<WriteJob> job = m_writeQueue.front();
        m_writeQueue.pop_front();
        lock.unlock();
        if (job->hook)
            job->hook();
        SaveOutcome outcome;
        outcome.saved = job->snapshot->write(&outcome.error);
        lock.lock();
        job->outcome = std::move(outcome);
        job->written = true;
        // Decided before the report goes out, so that a save asked for once
        // this one is reported finds no writer and starts one.
        if (m_writeQueue.empty())
            m_writerRunning = false;
        m_saveWritten.notify_all();
        QMetaObject::invokeMethod(this, &ProjectConfig::reportWrittenSaves, Qt::QueuedConnection);
    }
}

bool ProjectConfig::isWritten(const WriteJob &job)
{
    std::lock_guard<std::mutex> lock(m_writerLock);
    return job.written;
}

void ProjectConfig::waitForSaves()
{
    // A report may run an event loop (a message box) in which another save
    // is asked for: the wait goes on until none is left.
    while (!m_saves.empty()) {
        const std::shared_ptr<WriteJob> job = m_saves.front().job;
        {
            std::unique_lock<std::mutex> lock(m_writerLock);
            m_saveWritten.wait(lock, [&job] { return job->written; });
        }
        reportWrittenSaves();
    }
}

void ProjectConfig::reportWrittenSaves()
{
    // Taken off the queue before the report: a report may run an event loop,
    // in which the next one is reported.
    while (!m_saves.empty() && isWritten(*m_saves.front().job)) {
        BackgroundSave save = std::move(m_saves.front());
        m_saves.pop_front();
        const SaveOutcome outcome = save.job->outcome;
        if (outcome.saved)
            RecentProjectStore::record(save.descriptionFile);
        else
            qWarning().noquote() << "project:" << outcome.error;
        if (save.done && (!save.hasReceiver || save.receiver))
            save.done(outcome.saved, outcome.error);
    }
}

void ProjectConfig::takeSnapshot(ProjectSnapshot *snapshot)
{
    takeDescription(snapshot);
    takeTrackLists(snapshot);
    takeStyleCopy(snapshot);
}

void ProjectConfig::takeDescription(ProjectSnapshot *snapshot) const
{
    snapshot->folder = m_projectFolder;
    snapshot->name = m_projectName;
    snapshot->uuid = m_uuid;
    snapshot->createDate = m_createDate;
    snapshot->modifyDate = QDateTime::currentDateTime().toString(kDateFormat);
    if (VESDKManager::CVideoItemInterface *video =
            CMediaManagerInterface::getInstance()->getMainVideoItem()) {
        snapshot->hasVideo = true;
        snapshot->thumbnailFile = QString::fromStdString(video->getThumbName());
    } else if (const ProfileItemData *profile = currentStyleProfile()) {
        snapshot->styleIcon = profile->IconData;
    }
}

void ProjectConfig::takeTrackLists(ProjectSnapshot *snapshot) const
{
    snapshot->folder = m_projectFolder;
    snapshot->name = m_projectName;
    snapshot->keptTracks = m_keptTracks;
    std::list<CItemlistInterface *> *lists = engineLists();
    if (!lists)
        return;
    TimeLineWidget *timeline = timelinePanel();
    for (CItemlistInterface *list : *lists) {
        if (list->isListDisabled())
            continue;
        ProjectSnapshot::TrackList track;
        track.listId = list->getListID();
        // Copies of the items' values, quick to take: the texts are printed
        // by the writer.
        if (auto *items = list->getItemList()) {
            track.items.reserve(items->size());
            for (CItemBaseInterface *item : *items)
                track.items.emplace_back(item);
        }
        // Items the row's loader still holds, and those the engine refused
        // on opening, are the project's as much as the loaded ones.
        TrackLine *line = timeline ? timeline->GetTrackLine4ID(track.listId) : nullptr;
        if (line)
            track.otherItems = line->pendingItemJsons();
        track.otherItems += m_keptItems.value(track.listId);
        snapshot->trackLists.push_back(std::move(track));
    }
}

bool ProjectConfig::takeStyleCopy(ProjectSnapshot *snapshot)
{
    snapshot->folder = m_projectFolder;
    snapshot->name = m_projectName;
    const ProfileItemData *profile = currentStyleProfile();
    if (!profile || m_projectFolder.isEmpty())
        return true;
    // The copy is of the profile as the preview shows it, edits included;
    // a profile that cannot be saved leaves the project's older copy.
    AttrabuteWidget *panel = sidePanel();
    QString failure;
    if (panel && !panel->saveStyleEdits(&failure)) {
        snapshot->styleError = ProfileSaveNotice::failureText(failure);
        return false;
    }
    QFile source(profile->FilePath);
    if (!source.open(QIODevice::ReadOnly)) {
        snapshot->styleError = tr("The style profile %1 could not be read.").arg(profile->FilePath);
        return false;
    }
    snapshot->hasStyleCopy = true;
    snapshot->styleBytes = source.readAll();
    return true;
}

bool ProjectConfig::SaveProjectInfo()
{
    if (m_projectFolder.isEmpty())
        return false;
    ProjectSnapshot snapshot;
    takeDescription(&snapshot);
    QString error;
    return snapshot.writeDescription(&error) || fail(error);
}

cJSON *ProjectConfig::ItemList2Json(std::vector<CItemBaseInterface *> *items)
{
    if (!items || items->empty())
        return nullptr;
    cJSON *array = cJSON_CreateArray();
    for (CItemBaseInterface *item : *items) {
        cJSON *entry = cJSON_CreateObject();
        cJSON_AddStringToObject(entry, "Item", item->getItem4Json().c_str());
        cJSON_AddItemToArray(array, entry);
    }
    return array;
}

void ProjectConfig::Json2ItemList(const cJSON *node, QList<QString> &items)
{
    if (!cJSON_IsArray(node))
        return;
    for (const cJSON *element = node->child; element; element = element->next) {
        const cJSON *first = element->child;
        if (first && first->string && qstrcmp(first->string, "Item") == 0 &&
            cJSON_IsString(first) && first->valuestring)
            items << QString::fromUtf8(first->valuestring);
    }
}

QByteArray ProjectConfig::TimeLineConfigText() const
{
    ProjectSnapshot snapshot;
    takeTrackLists(&snapshot);
    return snapshot.trackListText();
}

bool ProjectConfig::SaveTimeLineConfig()
{
    if (m_projectFolder.isEmpty())
        return false;
    ProjectSnapshot snapshot;
    takeTrackLists(&snapshot);
    QString error;
    return snapshot.writeTrackLists(&error) || fail(error);
}

bool ProjectConfig::saveStyleEdits()
{
    AttrabuteWidget *panel = sidePanel();
    QString failure;
    if (!panel || panel->saveStyleEdits(&failure))
        return true;
    return fail(ProfileSaveNotice::failureText(failure));
}

bool ProjectConfig::SaveStyleFile()
{
    ProjectSnapshot snapshot;
    QString error;
    if (takeStyleCopy(&snapshot) && snapshot.writeStyleCopy(&error))
        return true;
    return fail(error.isEmpty() ? snapshot.styleError : error);
}

void ProjectConfig::LoadStyleFile()
{
    AttrabuteWidget *panel = sidePanel();
    if (panel && QFileInfo::exists(styleFile()))
        panel->loadStyleProfile(styleFile(), true);
}

bool ProjectConfig::SaveRecentDB()
{
    const QString path = descriptionFile();
    return !path.isEmpty() && RecentProjectStore::record(path);
}

bool ProjectConfig::IsProjectEmpty() const
{
    std::list<CItemlistInterface *> *lists = engineLists();
    if (!lists)
        return false;
    for (CItemlistInterface *list : *lists) {
        std::vector<CItemBaseInterface *> *items = list->getItemList();
        if (items && !items->empty())
            return false;
    }
    if (!m_keptTracks.isEmpty() || !m_keptItems.isEmpty())
        return false;
    // A row still loading holds items, even before the first one shows.
    if (TimeLineWidget *timeline = timelinePanel()) {
        for (TrackLine *line : qAsConst(timeline->trackLines)) {
            if (line->pendingCount() > 0)
                return false;
        }
    }
    return true;
}

bool ProjectConfig::SaveProjectAs()
{
    QString lastFolder = QCommonUtils::GetUserUsedPath("lastsaveasfolder");
    if (lastFolder.isEmpty())
        lastFolder = QCommonUtils::DesktopFolder();
    const QString chosen = QFileDialog::getSaveFileName(
        nullptr, tr("Save project"), lastFolder + "/" + m_projectName + ".stproj",
        tr("Project (*.stproj)"));
    if (chosen.isEmpty())
        return false;
    return SaveProjectAs(chosen);
}

bool ProjectConfig::SaveProjectAs(const QString &chosenFile)
{
    m_lastError.clear();
    const QFileInfo chosen(chosenFile);
    QString newName = chosen.fileName();
    newName.remove(".stproj", Qt::CaseInsensitive);
    if (newName.isEmpty())
        return fail(tr("Please enter a project name."));
    QString newFolder = chosen.absolutePath();
    // A folder that already holds things gets the project in a folder of its
    // own, and so does one that holds another project, or a "project"
    // folder that is not the program's to fill.
    if (holdsAnything(newFolder))
        newFolder += "/" + newName;
    // Another Save As may take the place between the look and the making of
    // the project there: this one then goes a folder deeper, once.
    for (bool tryDeeper = true;; tryDeeper = false) {
        while (!QFileInfo::exists(newFolder + "/" + newName + ".stproj") &&
               (holdsOtherDescription(newFolder, newName) || holdsTakenProjectFolder(newFolder)))
            newFolder += "/" + newName;
        if (QFileInfo::exists(newFolder + "/" + newName + ".stproj")) {
            MyQMessageBox::information(
                QString(),
                tr("The project already exists, please change another name or directory."),
                tr("OK"), QString(), QPixmap());
            return false;
        }
        if (SaveProjectTo(newFolder, newName))
            break;
        if (!m_placeTaken || !tryDeeper)
            return false;
        newFolder += "/" + newName;
    }
    QCommonUtils::SetUserUsedPath("lastsaveasfolder", QFileInfo(newFolder).absolutePath());
    return true;
}

bool ProjectConfig::SaveProjectTo(const QString &newFolder, const QString &newName)
{
    // The project may leave its folder: nothing may still be writing into it.
    waitForSaves();
    m_lastError.clear();
    m_placeTaken = false;
    if (m_projectFolder.isEmpty() || newFolder.length() < 3)
        return false;
    const QString oldFolder = m_projectFolder;
    const QString oldName = m_projectName;
    // An untitled project leaves the projects root for its new place; any
    // other project stays where it was and a copy goes on. A target inside
    // the old folder is always a copy: a folder cannot move into itself.
    const bool move =
        isUntitledName(oldName) &&
        canonicalFolder(QFileInfo(oldFolder).absolutePath()) == canonicalFolder(projectsRoot()) &&
        !QCommonUtils::isInsideFolder(newFolder, oldFolder);
    if (!placeCopy(newFolder, newName))
        return false;
    setProject(newFolder, newName);
    SaveRecentDB();
    if (move)
        removeMovedUntitledFolder(oldFolder, oldName);
    return true;
}

bool ProjectConfig::placeCopy(const QString &newFolder, const QString &newName)
{
    const QString oldSubFolder = m_projectFolder + "/project";
    // The copy would take copies of itself without end.
    if (QCommonUtils::isInsideFolder(newFolder, oldSubFolder))
        return fail(tr("The project cannot be saved in %1: that folder is inside the project's "
                       "own folder %2, which Save As copies. Please choose a folder outside it.")
                        .arg(newFolder, oldSubFolder));
    ProjectSnapshot snapshot;
    takeSnapshot(&snapshot);
    // The copy keeps the keys of the original description, its picture
    // among them.
    snapshot.descriptionBase = descriptionFile();
    snapshot.folder = newFolder;
    snapshot.name = newName;
    const QString newFile = snapshot.descriptionFile();
    // A folder with another project's description is that project's, and a
    // link at the description's name leads elsewhere.
    const QFileInfo placedDescription(newFile);
    if (placedDescription.exists() || placedDescription.isSymLink() ||
        holdsOtherDescription(newFolder, newName))
        return fail(tr("The project already exists, please change another name or directory."));
    if (!snapshot.styleError.isEmpty())
        return fail(snapshot.styleError);
    const QString subFolder = newFolder + "/project";
    const QFileInfo placedBefore(subFolder);
    const bool subFolderExisted = placedBefore.exists() || placedBefore.isSymLink();
    // Only a "project" folder a killed Save As left, or an empty one, is
    // filled: what else is there is the user's, or another project's.
    if (subFolderExisted && !isFreeProjectFolder(placedBefore))
        return fail(
            tr("The folder %1 could not be created: %2").arg(subFolder, systemReason(EEXIST)));

    QString reason;
    QStringList madeFolders;
    if (!makeFolders(newFolder, &reason, &madeFolders)) {
        removeMadeFolders(madeFolders);
        return fail(tr("The folder %1 could not be created: %2").arg(newFolder, reason));
    }
    // What killed saves left at the old place goes, and none of it is copied.
    clearLeftovers(m_projectFolder);

    SaveAsMark mark;
    bool madeSubFolder = false;
    bool wroteContents = false;
    QStringList copied;
    const auto giveUp = [&](const QString &message) {
        // What this Save As put there goes, and nothing else. Under its
        // mark the track lists and the style copy it wrote are its own: a
        // place taken over lost the killed Save As's before anything was
        // written.
        if (wroteContents) {
            removeOwnFile(subFolder + "/" + kTrackListName);
            removeOwnFile(subFolder + "/" + kStyleName);
        }
        for (auto entry = copied.crbegin(); entry != copied.crend(); ++entry) {
            const QFileInfo info(*entry);
            if (info.isDir() && !info.isSymLink())
                QDir().rmdir(*entry);
            else
                QFile::remove(*entry);
        }
        mark.remove();
        // Only the folders it made: they go when that leaves them empty.
        if (madeSubFolder)
            QDir().rmdir(subFolder);
        removeMadeFolders(madeFolders);
        return fail(message);
    };
    if (!subFolderExisted) {
        if (::mkdir(QFile::encodeName(subFolder).constData(), 0777) != 0) {
            const int error = errno;
            // Another Save As made it since the look above: it is that one's.
            m_placeTaken = error == EEXIST;
            return giveUp(
                tr("The folder %1 could not be created: %2").arg(subFolder, systemReason(error)));
        }
        madeSubFolder = true;
    }
    if (!mark.take(subFolder, &reason)) {
        m_placeTaken = SaveAsMark::stateOf(subFolder) == SaveAsMark::State::Held;
        return giveUp(tr("The folder %1 could not be written: %2").arg(subFolder, reason));
    }
    if (mark.tookOver()) {
        // A place a killed Save As left starts clean: what it wrote goes;
        // what someone put there since stays.
        removeProgramEntries(subFolder);
    } else if (!holdsOnlyLeftovers(subFolder, true)) {
        // Files came since the look above, another Save As's or another
        // project's first save: the place is theirs.
        m_placeTaken = true;
        return giveUp(
            tr("The folder %1 could not be created: %2").arg(subFolder, systemReason(EEXIST)));
    }

    wroteContents = true;
    QByteArray digest;
    QString error;
    if (!snapshot.writeContents(subFolder, &digest, &error))
        return giveUp(error);
    // The rest of the old folder follows: the media's pictures. The copy
    // keeps what is there, the files just written.
    QString failed;
    QStringList skipped;
    if (QFileInfo(oldSubFolder).isDir() &&
        !QCommonUtils::CopyFolder(oldSubFolder, subFolder, &failed, &reason, &copied, &skipped)) {
        const QString copyFailure = QFileInfo(failed).isDir()
                                        ? tr("The folder %1 could not be copied to %2: %3")
                                        : tr("The file %1 could not be copied to %2: %3");
        return giveUp(copyFailure.arg(failed, newFolder, reason));
    }
    if (!skipped.isEmpty())
        qWarning().noquote() << "project: not copied to" << subFolder
                             << "as neither files, folders nor links, which hold no data, so "
                                "nothing is lost:"
                             << skipped.join(", ");
    // The description last: from then on the place is this project.
    QByteArray description;
    if (!snapshot.writeDescription(&error, &description))
        return giveUp(error);
    // The new place is read back before anything relies on it.
    if (!snapshot.matchesFiles(description, digest, &error)) {
        QFile::remove(newFile);
        return giveUp(error);
    }
    mark.remove();
    return true;
}

void ProjectConfig::removeMovedUntitledFolder(const QString &folder, const QString &name)
{
    // The description goes first: the old place is no project from then
    // on. The user's own files stay, and with them the folders that hold
    // them.
    removeProjectFiles(folder, name);
    if (QFileInfo::exists(folder))
        qWarning().noquote() << "project: the old folder" << folder
                             << "keeps files the program did not make or could not remove";
}

bool ProjectConfig::OpenProject(const QString &path)
{
    // Reopening the project being saved reads what the save wrote.
    waitForSaves();
    m_lastError.clear();
    const QFileInfo file(path);
    if (!file.isFile())
        return fail(tr("The project file %1 does not exist.").arg(path));
    if (!isDescriptionFile(path))
        return fail(tr("The project file %1 cannot be read.").arg(path));
    const QString folder = file.absolutePath();
    const QString name = file.fileName().remove("." + file.suffix());
    const QString tracksPath = folder + "/project/project.tlconf";
    JsonTree tracks;
    if (QFileInfo::exists(tracksPath)) {
        QFile tracksFile(tracksPath);
        if (!tracksFile.open(QIODevice::ReadOnly))
            return fail(tr("The project file %1 cannot be read.").arg(tracksPath));
        QByteArray text = tracksFile.readAll();
        const int end = text.indexOf('\0');
        if (end >= 0)
            text.truncate(end);
        tracks.reset(cJSON_ParseWithLength(text.constData(), static_cast<size_t>(text.size())));
        if (!cJSON_IsArray(tracks.get()))
            return fail(tr("The project file %1 cannot be read.").arg(tracksPath));
    }

    // Everything is readable: the open project gives way.
    clearTracks();
    setProject(folder, name);
    m_missingMedia.clear();
    forgetUnplacedRecords();
    const int64_t started = VESDKManager::GetTickCount();
    LoadProjectInfo();
    LoadTimeLineConfig(tracks.get());
    LoadStyleFile();
    qDebug("ProjectConfig::OpenProject time.....%lld",
           static_cast<long long>(VESDKManager::GetTickCount() - started));

    TimeLineWidget *timeline = timelinePanel();
    if (!timeline)
        return true;
    // Told once the window shows the project (and every row has loaded).
    if (!m_unplacedRecords.isEmpty())
        QMetaObject::invokeMethod(this, &ProjectConfig::reportUnplacedRecords,
                                  Qt::QueuedConnection);
    if (VESDKManager::CVideoItemInterface *video =
            CMediaManagerInterface::getInstance()->getMainVideoItem()) {
        timeline->setTimelineLength(video->getMediaInfo()->Duration);
        timeline->setTrackHintVisible(1, false);
    }
    TrackLine *subtitles = timeline->GetTrackLine4ID(TimeLineWidget::kSubtitleListId);
    if (subtitles && subtitles->itemCount() > 0)
        timeline->setTrackHintVisible(3, false);
    return true;
}

void ProjectConfig::clearTracks()
{
    std::list<CItemlistInterface *> *lists = engineLists();
    if (!lists)
        return;
    TimeLineWidget *timeline = timelinePanel();
    for (CItemlistInterface *list : *lists) {
        // A row takes its items and what its loader still holds with it; the
        // list then drops what no row shows.
        if (TrackLine *line = timeline ? timeline->GetTrackLine4ID(list->getListID()) : nullptr)
            line->removeAllTrackItems();
        list->ClearAllItem(true);
    }
    CMediaManagerInterface::getInstance()->setMainVideoItem(nullptr);
}

void ProjectConfig::LoadProjectInfo()
{
    QSettings description(descriptionFile(), QSettings::IniFormat);
    const QString now = QDateTime::currentDateTime().toString(kDateFormat);
    m_uuid = description.value("UUID").toString();
    if (m_uuid.isEmpty())
        m_uuid = QCommonUtils::GetStringMD5(now);
    m_createDate = description.value("CreateDate").toString();
    if (m_createDate.isEmpty())
        m_createDate = now;
}

void ProjectConfig::LoadTimeLineConfig(const cJSON *tracks)
{
    if (!cJSON_IsArray(tracks))
        return;
    for (const cJSON *element = tracks->child; element; element = element->next)
        LoadTrackList(element);
}

void ProjectConfig::LoadTrackList(const cJSON *element)
{
    int listId = 0;
    // An id no int can hold belongs to no row: its track is kept as it came.
    QString unplaceableId;
    QList<QString> items;
    for (const cJSON *member = element ? element->child : nullptr; member; member = member->next) {
        if (!member->string)
            continue;
        if (qstrcmp(member->string, "ListID") == 0 && cJSON_IsNumber(member)) {
            if (readListId(member, &listId))
                unplaceableId.clear();
            else
                unplaceableId = numberText(member);
        } else if (qstrcmp(member->string, "ItemList") == 0 && cJSON_IsArray(member)) {
            Json2ItemList(member, items);
        }
    }
    TimeLineWidget *timeline = timelinePanel();
    TrackLine *line =
        timeline && unplaceableId.isEmpty() ? timeline->GetTrackLine4ID(listId) : nullptr;
    if (!line) {
        qDebug("Error......");
        // Kept whole, to go back into the file at the next save.
        if (element) {
            char *printed = cJSON_PrintUnformatted(element);
            if (printed)
                m_keptTracks << QByteArray(printed);
            cJSON_free(printed);
        }
        m_unplacedRecords << tr("a track (list %1) with %n item(s)", nullptr, items.size())
                                 .arg(unplaceableId.isEmpty() ? QString::number(listId)
                                                              : unplaceableId);
        return;
    }
    // The engine sizes its frames from the main item's picture: one larger
    // than it composes in stays in the file and out of the engine.
    for (auto item = items.begin(); item != items.end();) {
        const QString picture = oversizedPicture(*item);
        if (picture.isEmpty()) {
            ++item;
            continue;
        }
        keepRefusedItem(listId, *item);
        m_unplacedRecords.last() += " " + tr("(a picture of %1, larger than %2 x %2)")
                                              .arg(picture)
                                              .arg(VESDKManager::kMaxFrameSide);
        item = items.erase(item);
    }
    for (QString &item : items) {
        item = itemJsonInsideFolder(item, m_projectFolder);
        const QString media = itemMediaFile(item);
        if (!media.isEmpty() && !QFileInfo::exists(media) && !m_missingMedia.contains(media))
            m_missingMedia << media;
    }
    // The row adds a few items at once and many a few milliseconds at a time,
    // so the window stays live; what the engine refuses is kept either way.
    line->disconnect(this);
    connect(line, &TrackLine::itemRefused, this,
            [this, listId](const QString &json) { keepRefusedItem(listId, json); });
    connect(line, &TrackLine::delayedLoadFinished, this, &ProjectConfig::reportUnplacedRecords);
    line->loadItems(items);
}

void ProjectConfig::keepRefusedItem(int listId, const QString &json)
{
    m_keptItems[listId] << json;
    m_unplacedRecords << describeItemRecord(json);
}

void ProjectConfig::forgetUnplacedRecords()
{
    m_keptTracks.clear();
    m_keptItems.clear();
    m_unplacedRecords.clear();
    m_unplacedReported = false;
}

void ProjectConfig::reportUnplacedRecords()
{
    if (m_unplacedReported || m_unplacedRecords.isEmpty())
        return;
    TimeLineWidget *timeline = timelinePanel();
    if (!timeline)
        return;
    for (TrackLine *line : qAsConst(timeline->trackLines)) {
        if (line->isLoading())
            return;
    }
    m_unplacedReported = true;
    constexpr int kNamed = 10;
    QStringList named;
    for (int i = 0; i < m_unplacedRecords.size() && i < kNamed; ++i)
        named << MyQMessageBox::escapeOutsideText(m_unplacedRecords.at(i));
    QString text = tr("%n record(s) of this project could not be placed on the timeline. They "
                      "stay unchanged in the project file:",
                      nullptr, m_unplacedRecords.size()) +
                   "<br>" + named.join("<br>");
    if (m_unplacedRecords.size() > kNamed)
        text += "<br>" + tr("and %n more", nullptr, m_unplacedRecords.size() - kNamed);
    MyQMessageBox::warning(QString(), text, tr("OK"), QString(), QPixmap());
}

QString ProjectConfig::itemMediaFile(const QString &json)
{
    if (!mayHoldKey(json, QLatin1String("FileName")))
        return QString();
    const QByteArray text = json.toUtf8();
    JsonTree root(cJSON_ParseWithLength(text.constData(), static_cast<size_t>(text.size())));
    const cJSON *file = cJSON_GetObjectItemCaseSensitive(root.get(), "FileName");
    return cJSON_IsString(file) && file->valuestring ? QString::fromUtf8(file->valuestring)
                                                     : QString();
}

QString ProjectConfig::itemJsonInsideFolder(const QString &json, const QString &folder)
{
    if (!mayHoldKey(json, QLatin1String("ThumbName")))
        return json;
    const QByteArray text = json.toUtf8();
    JsonTree root(cJSON_ParseWithLength(text.constData(), static_cast<size_t>(text.size())));
    cJSON *thumbnail = cJSON_GetObjectItemCaseSensitive(root.get(), "ThumbName");
    if (!cJSON_IsString(thumbnail) || !thumbnail->valuestring || !*thumbnail->valuestring)
        return json;
    const QString stored = QString::fromUtf8(thumbnail->valuestring);
    const QString resolved =
        QDir::cleanPath(QDir::isAbsolutePath(stored) ? stored : folder + "/" + stored);
    if (resolved.startsWith(QDir::cleanPath(folder) + "/") && resolved == stored)
        return json;
    QString inside = resolved;
    if (!resolved.startsWith(QDir::cleanPath(folder) + "/"))
        inside = folder + "/project/" + QFileInfo(resolved).fileName();
    cJSON_SetValuestring(thumbnail, inside.toUtf8().constData());
    return QString::fromStdString(VESDKManager::ItemJson::print(root.get()));
}
