#include "common/QCommonUtils.h"
#include "common/StartThread.h"
#include "common/WholeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextStream>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace MyQtCustom {

namespace {

// Written once by InitName before any thread starts, only read afterwards.
QString organizationName;
QString applicationName;

// Stands in for an empty text so that every input yields a stable name.
const char *const kEmptyTextStandIn = "https://velmorin.example";

// What has been logged about each folder: callers ask for their folders
// again and again, so each problem is told once, not at every call.
class FolderReports
{
public:
    // True the first time `text` is told about `path` (since it was forgotten).
    bool isNew(const QString &path, const QString &text)
    {
        QMutexLocker locker(&m_mutex);
        const auto told = m_told.constFind(path);
        if (told != m_told.constEnd() && *told == text)
            return false;
        m_told.insert(path, text);
        return true;
    }

    void forget(const QString &path)
    {
        QMutexLocker locker(&m_mutex);
        m_told.remove(path);
    }

private:
    QMutex m_mutex;
    QHash<QString, QString> m_told;
};

// A refusal is logged once per folder; the log handler itself asks for the
// folder, so repeating the message on every line would flood the log.
void reportRefusedFolder(const QString &path, const QString &reason)
{
    static FolderReports reported;
    if (reported.isNew(path, QString()))
        qCritical("work folder %s refused: %s", qPrintable(path), qPrintable(reason));
}

// A folder that cannot be made is logged once until it has been made.
FolderReports &unmadeFolders()
{
    static FolderReports reports;
    return reports;
}

// Makes sure `path` is a real folder of ours that only we can enter; creates
// it (mode 0700) when missing. A symlink or a folder of another user is refused.
bool ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (::lstat(native.constData(), &info) != 0) {
        if (errno != ENOENT)
            return false;
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(native.constData(), &info) != 0)
            return false;
    }
    if (S_ISLNK(info.st_mode)) {
        reportRefusedFolder(path, "it is a symbolic link");
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        reportRefusedFolder(path, "it is not a folder");
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        reportRefusedFolder(path, "it belongs to another user");
        return false;
    }
    if ((info.st_mode & 077) != 0)
        ::chmod(native.constData(), 0700);
    return true;
}

// The system's temporary folder, only when it is a real, writable folder:
// TMPDIR may name a folder that does not exist (Qt then answers "").
QString checkedTempBase()
{
    const QString candidate = QDir::tempPath();
    const QFileInfo info(candidate);
    if (candidate.isEmpty() || !info.isAbsolute() || !info.isDir() || !info.isWritable())
        return QString();
    return info.absoluteFilePath();
}

// Used for the rest of the process when the regular work folder is refused;
// "" when no usable temporary folder exists either. Nothing is logged under
// the lock: the log handler asks for the work folder itself.
QString fallbackWorkFolder()
{
    static QMutex mutex;
    static QString folder;
    QString base;
    {
        QMutexLocker locker(&mutex);
        if (!folder.isEmpty())
            return folder;
        base = checkedTempBase();
        if (!base.isEmpty()) {
            QByteArray pattern = QFile::encodeName(base + "/" + organizationName + "-" +
                                                   applicationName + "-XXXXXX");
            if (::mkdtemp(pattern.data())) {
                folder = QFile::decodeName(pattern);
                return folder;
            }
        }
    }
    reportRefusedFolder(QStringLiteral("fallback"),
                        base.isEmpty() ? QStringLiteral("no writable temporary folder")
                                       : "no private folder could be made in " + base);
    return QString();
}

// The work folder's root: the user's cache folder, the organisation and the
// application, each level private to the user. A refused level switches to a
// private fallback folder; "" when that cannot be made either.
QString workFolderRoot()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + "/.cache";
    if (!QFileInfo::exists(base)) {
        QDir().mkpath(base);
        QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path = base;
    for (const QString &level : {organizationName, applicationName}) {
        if (level.isEmpty())
            continue;
        path += "/" + level;
        if (!ensurePrivateFolder(path))
            return fallbackWorkFolder();
    }
    return path;
}

QStringList visibleEntries(const QString &folder)
{
    // System makes broken symlinks, sockets and pipes visible too, so that a
    // cleaned folder can really end up empty.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                  QDir::Name | QDir::IgnoreCase);
}

bool isRealFolder(const QFileInfo &info)
{
    return info.isDir() && !info.isSymLink();
}

bool entryExists(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Where `path` really is: its links resolved as far as it exists, what does
// not exist yet appended as written.
QString realLocation(const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    for (;;) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + "/" + rest);
        const int slash = existing.lastIndexOf('/');
        if (slash < 0)
            return path;
        rest = existing.mid(slash + 1) + (rest.isEmpty() ? QString() : "/" + rest);
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
}

// Copies a symbolic link as a link, keeping its target text unchanged.
bool copyLink(const QString &source, const QString &target)
{
    QByteArray buffer(4096, '\0');
    const ssize_t length =
        ::readlink(QFile::encodeName(source).constData(), buffer.data(), buffer.size() - 1);
    if (length < 0)
        return false;
    buffer.truncate(int(length));
    return ::symlink(buffer.constData(), QFile::encodeName(target).constData()) == 0;
}

// Moves one file or link; across file systems a link is re-created and a
// file copied (QFile::rename does that for files). False when it stayed, and
// `reason` gets the system's reason.
bool moveEntry(const QFileInfo &info, const QString &target, QString *reason)
{
    const auto failed = [reason](int error) {
        *reason = QString::fromLocal8Bit(std::strerror(error));
        return false;
    };
    const QByteArray to = QFile::encodeName(target);
    if (entryExists(target) && !QFileInfo(target).isDir() && ::unlink(to.constData()) != 0)
        return failed(errno);
    if (::rename(QFile::encodeName(info.filePath()).constData(), to.constData()) == 0)
        return true;
    if (errno != EXDEV)
        return failed(errno);
    if (info.isSymLink()) {
        if (!copyLink(info.filePath(), target))
            return failed(errno);
        QFile::remove(info.filePath());
        return true;
    }
    QFile file(info.filePath());
    if (file.rename(target))
        return true;
    *reason = file.errorString();
    return false;
}

// Why a walk stopped at the source folder `failed`: it is no folder, or its
// place in the target could not be made, which the system is asked again.
QString folderCopyFailure(const QString &source, const QString &target, const QString &failed)
{
    const auto reason = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    if (!isRealFolder(QFileInfo(failed)))
        return reason(entryExists(failed) ? ENOTDIR : ENOENT);
    QString place = QDir::cleanPath(target + "/" + QDir(source).relativeFilePath(failed));
    // The first level that is missing is the one that could not be made.
    while (!entryExists(QFileInfo(place).absolutePath()) &&
           QFileInfo(place).absolutePath() != place)
        place = QFileInfo(place).absolutePath();
    if (::mkdir(QFile::encodeName(place).constData(), 0777) == 0) {
        ::rmdir(QFile::encodeName(place).constData());
        return QString();
    }
    return reason(errno == EEXIST ? ENOTDIR : errno);
}

// The first entry a walk could not place, with the system's reason.
struct FirstFailure
{
    QString entry;
    QString reason;

    // Notes a failure, unless an earlier one was; always false.
    bool note(const QString &path, const QString &why)
    {
        if (entry.isEmpty()) {
            entry = path;
            reason = why;
        }
        return false;
    }
    // Hands the failure on to those who asked for it.
    void report(QString *failedEntry, QString *failureReason) const
    {
        if (failedEntry && failedEntry->isEmpty())
            *failedEntry = entry;
        if (!entry.isEmpty() && failureReason)
            *failureReason = reason;
    }
};

enum class SourceFolders { Keep, RemoveEmptied };

// Places one entry that is no folder at its path in the target; false, with
// the system's reason, when it could not.
using PlaceEntry = std::function<bool(const QFileInfo &, const QString &, QString *)>;

// The walk of RenameFolder and CopyFolder: makes the target folders, goes into
// every real subfolder, and hands each other entry with its path in the
// target to `place`. Goes on past a failure; false, and `failure` notes the
// first one.
bool placeFolderTree(const QString &source, const QString &target, FirstFailure *failure,
                     const PlaceEntry &place, SourceFolders sourceFolders,
                     QStringList *madeFolders = nullptr)
{
    QString destination = target;
    if (destination.endsWith("/"))
        destination.chop(1);
    if (!isRealFolder(QFileInfo(source)))
        return failure->note(source, folderCopyFailure(source, destination, source));
    // A link where a folder goes leads elsewhere: nothing is put through it.
    if (QFileInfo(destination).isSymLink())
        return failure->note(source, QString::fromLocal8Bit(std::strerror(EEXIST)));
    if (!QFileInfo(destination).isDir()) {
        if (!QDir().mkpath(destination))
            return failure->note(source, folderCopyFailure(source, destination, source));
        if (madeFolders)
            *madeFolders << destination;
    }
    bool placed = true;
    for (const QString &name : visibleEntries(source)) {
        const QFileInfo entry(source + "/" + name);
        const QString entryTarget = destination + "/" + name;
        QString reason;
        if (isRealFolder(entry)) {
            placed = placeFolderTree(entry.filePath(), entryTarget, failure, place, sourceFolders,
                                     madeFolders) &&
                     placed;
        } else if (!place(entry, entryTarget, &reason)) {
            placed = failure->note(entry.filePath(), reason);
        }
    }
    if (sourceFolders == SourceFolders::RemoveEmptied)
        QDir().rmdir(source);
    return placed;
}

// Copies one regular file whole, or leaves no file, through `block`;
// `reason` gets the system's word for a failure.
bool copyFileWhole(const QString &source, const QString &copy, QByteArray *block, QString *reason)
{
    const auto failed = [reason](int error) {
        *reason = QString::fromLocal8Bit(std::strerror(error));
        return false;
    };
    // Opened without waiting: whatever took the file's place since it was
    // listed (a pipe without a writer) cannot hold the copy.
    const int in = ::open(QFile::encodeName(source).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return failed(errno);
    const auto closeSource = qScopeGuard([in] { ::close(in); });
    struct stat original = {};
    if (::fstat(in, &original) != 0)
        return failed(errno);
    // Listed as a file, it is something else by now.
    if (!S_ISREG(original.st_mode))
        return failed(EINVAL);
    WholeFile out(copy);
    // Forced to the disk with the others at the end of the copy.
    out.setSyncToDisk(false);
    // The copy keeps the source's mode exactly (a private file stays
    // private, a program stays one, a file shared with a group stays so),
    // but for the set-user-ID and set-group-ID bits, as cp does: they would
    // run the copy as its owner, or give it its group.
    out.setExactNewFileMode(original.st_mode & ~mode_t(S_ISUID | S_ISGID));
    if (!out.open()) {
        *reason = out.errorString();
        return false;
    }
    for (;;) {
        const ssize_t read = ::read(in, block->data(), size_t(block->size()));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return failed(errno);
        if (read == 0)
            break;
        if (!out.write(block->constData(), read)) {
            *reason = out.errorString();
            return false;
        }
    }
    if (out.commit())
        return true;
    *reason = out.errorString();
    return false;
}

// Forces what a folder copy wrote to the disk, and nothing else: the files it
// wrote and the folders it wrote them in. Behind the copy, a thread starts the
// writing out of each file copied, while the next ones are copied; at the end
// the files are forced side by side, so that their forcings join the same
// few records of the file system and share their waits for the disk's cache
// (forced one after the other, a strip of 1,440 pictures took twice as long
// as an unforced copy; forcing the whole file system instead waits for every
// other program's data too).
class CopyForcing
{
public:
    // Folders are forced up to `above`, which holds the copy's own folder.
    explicit CopyForcing(const QString &above) : m_above(QFile::encodeName(above)) {}
    ~CopyForcing() { stopWritingOut(); }

    // A file was copied to `path`.
    void copied(const QString &path);
    // An entry was made in `folder`, or the folder itself was.
    void madeIn(const QString &folder);
    // Forces everything copied to the disk and answers once it is there;
    // false, with the system's reason, when the disk refused some of it.
    bool finish(QString *reason);

private:
    static constexpr size_t kForcingThreads = 32;

    // Notes `folder` and those above it, up to m_above, to be forced.
    void noteFolder(const QByteArray &folder);
    void writeOutWaiting();
    void stopWritingOut();
    // Forces every path to the disk, side by side; the system's first
    // error, else 0.
    static int forceAll(const std::vector<QByteArray> &paths);

    QByteArray m_above;
    std::vector<QByteArray> m_files;
    std::vector<QByteArray> m_folders;
    QSet<QByteArray> m_noted;
    QByteArray m_lastFolder;
    std::thread m_writer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QByteArray> m_waiting;
    bool m_stopping = false;
    // No thread could be started to write files out behind the copy.
    bool m_writerRefused = false;
};

void CopyForcing::noteFolder(const QByteArray &folder)
{
    // The entry of a new folder is in the folder above it.
    QByteArray at = folder;
    while (at.size() >= m_above.size() && at.startsWith(m_above) && !m_noted.contains(at)) {
        m_noted.insert(at);
        m_folders.push_back(at);
        if (at.size() == m_above.size())
            break;
        at = at.left(at.lastIndexOf('/'));
    }
}

void CopyForcing::madeIn(const QString &folder)
{
    noteFolder(QFile::encodeName(QDir::cleanPath(folder)));
}

void CopyForcing::copied(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = file.left(file.lastIndexOf('/'));
    if (folder != m_lastFolder)
        noteFolder(folder);
    m_lastFolder = folder;
    m_files.push_back(file);
    // Without a thread behind the copy, the files are written out by the
    // forcing at the end alone.
    if (m_writerRefused)
        return;
    {
        const std::lock_guard<std::mutex> locked(m_mutex);
        m_waiting.push_back(file);
    }
    std::string reason;
    const auto writeOut = [this] { writeOutWaiting(); };
    if (!m_writer.joinable() && !startThread(&m_writer, writeOut, &reason)) {
        m_writerRefused = true;
        qWarning("copy: no thread could be started to write out the copied files (%s)",
                 reason.c_str());
        const std::lock_guard<std::mutex> locked(m_mutex);
        m_waiting.clear();
        return;
    }
    m_wake.notify_one();
}

void CopyForcing::writeOutWaiting()
{
    std::unique_lock<std::mutex> locked(m_mutex);
    for (;;) {
        m_wake.wait(locked, [this] { return !m_waiting.empty() || m_stopping; });
        if (m_waiting.empty())
            return;
        const QByteArray path = std::move(m_waiting.front());
        m_waiting.pop_front();
        locked.unlock();
        // Only started here, without waiting: the forcing at the end says
        // whether the disk took it.
        const int handle = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (handle >= 0) {
            ::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);
            ::close(handle);
        }
        locked.lock();
    }
}

void CopyForcing::stopWritingOut()
{
    if (!m_writer.joinable())
        return;
    {
        const std::lock_guard<std::mutex> locked(m_mutex);
        m_stopping = true;
        m_waiting.clear();
    }
    m_wake.notify_one();
    m_writer.join();
}

int CopyForcing::forceAll(const std::vector<QByteArray> &paths)
{
    std::atomic<size_t> next{0};
    std::atomic<int> firstError{0};
    const auto forceSome = [&] {
        for (size_t at = next++; at < paths.size() && !firstError; at = next++) {
            const int handle = ::open(paths[at].constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            // A folder's forcing is refused by some file systems that need none.
            int error = handle < 0 ? errno : 0;
            if (handle >= 0 && ::fsync(handle) != 0 && errno != EINVAL)
                error = errno;
            if (handle >= 0)
                ::close(handle);
            int none = 0;
            if (error)
                firstError.compare_exchange_strong(none, error);
        }
    };
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < std::min(kForcingThreads, paths.size()); ++i) {
        // Where the system starts no more threads, those started (this one
        // at least) force the rest.
        std::thread helper;
        if (!startThread(&helper, forceSome))
            break;
        helpers.push_back(std::move(helper));
    }
    forceSome();
    for (std::thread &helper : helpers)
        helper.join();
    return firstError;
}

bool CopyForcing::finish(QString *reason)
{
    stopWritingOut();
    // The folders after the files: their entries then name what is on the
    // disk.
    int error = forceAll(m_files);
    if (!error)
        error = forceAll(std::vector<QByteArray>(m_folders.crbegin(), m_folders.crend()));
    if (error)
        *reason = QString::fromLocal8Bit(std::strerror(error));
    return !error;
}

QString md5Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

bool matchesAnyPattern(const QString &name, const QStringList &extensions)
{
    for (const QString &extension : extensions) {
        if (name.endsWith("." + extension))
            return true;
    }
    return false;
}

} // namespace

QCommonUtils::QCommonUtils(QObject *parent) : QObject(parent) {}

// ---- Names, folders and remembered paths ------------------------------------

void QCommonUtils::InitName(const QString &organization, const QString &application)
{
    organizationName = organization;
    applicationName = application;
}

QString QCommonUtils::OrganizationName()
{
    return organizationName;
}

QString QCommonUtils::ApplicationName()
{
    return applicationName;
}

QString QCommonUtils::GetMainTempFolder(const QString &sub, QString *failure)
{
    const QString root = workFolderRoot();
    if (sub.isEmpty() || root.isEmpty())
        return root;
    const QString path = root + "/" + sub;
    if (QFileInfo(path).isDir()) {
        unmadeFolders().forget(path);
        return path;
    }
    QString level = root;
    for (const QString &name : sub.split('/', Qt::SkipEmptyParts)) {
        level += "/" + name;
        if (::mkdir(QFile::encodeName(level).constData(), 0777) == 0)
            continue;
        // The system's reason, before any other call can replace it.
        const int error = errno;
        if (error == EEXIST && QFileInfo(level).isDir())
            continue;
        const QString why =
            tr("The folder %1 could not be created: %2")
                .arg(level,
                     QString::fromLocal8Bit(std::strerror(error == EEXIST ? ENOTDIR : error)));
        if (failure)
            *failure = why;
        else if (unmadeFolders().isNew(path, why))
            qWarning("%s", qPrintable(why));
        return QString();
    }
    unmadeFolders().forget(path);
    return path;
}

QString QCommonUtils::PathInFolder(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? QString() : folder + "/" + name;
}

QString QCommonUtils::GetDocumentPath(const QString &sub)
{
    const QString home = QDir::homePath();
    QString base = home + "/Documents/";
    if (!QFileInfo(home + "/Documents").isDir()) {
        if (QFileInfo(home + "/My Documents").isDir())
            base = home + "/My Documents/";
        else
            QDir(home).mkdir("Documents");
    }
    QString path = base + organizationName;
    if (!QFileInfo::exists(path))
        QDir().mkdir(path);
    path += "/" + applicationName;
    if (!QFileInfo::exists(path))
        QDir().mkdir(path);
    if (!sub.isEmpty()) {
        path += "/" + sub;
        if (!QFileInfo::exists(path))
            QDir().mkdir(path);
    }
    return path;
}

QString QCommonUtils::GetDefaultPath(const QString &key)
{
    const QSettings settings(organizationName, applicationName);
    const QString stored = settings.value(key).toString();
    return stored.isEmpty() ? GetDocumentPath(QString()) : stored;
}

void QCommonUtils::SetUserUsedPath(const QString &key, const QString &path)
{
    // Unchanged, the settings file is not written again.
    QSettings settings(organizationName, applicationName);
    storeSetting(settings, key, path);
}

namespace {

struct HeldSetting
{
    QString file;
    QSettings::Format format;
    QString key;
    QVariant value;
};

QMutex heldSettingsMutex;
bool settingsHeld = false;
QVector<HeldSetting> heldSettings;

bool holds(const QSettings &settings, const QString &key, const QVariant &value)
{
    return settings.contains(key) && settings.value(key) == value;
}

void storeIfChanged(QSettings &settings, const QString &key, const QVariant &value)
{
    if (!holds(settings, key, value))
        settings.setValue(key, value);
}

} // namespace

void QCommonUtils::storeSetting(QSettings &settings, const QString &key, const QVariant &value)
{
    {
        QMutexLocker locker(&heldSettingsMutex);
        if (settingsHeld) {
            const QString fullKey = settings.group().isEmpty() ? key : settings.group() + "/" + key;
            for (HeldSetting &held : heldSettings) {
                if (held.file == settings.fileName() && held.key == fullKey) {
                    held.value = value;
                    return;
                }
            }
            if (!holds(settings, key, value))
                heldSettings.append({settings.fileName(), settings.format(), fullKey, value});
            return;
        }
    }
    storeIfChanged(settings, key, value);
}

void QCommonUtils::holdSettingWrites()
{
    QMutexLocker locker(&heldSettingsMutex);
    settingsHeld = true;
}

void QCommonUtils::releaseSettingWrites()
{
    QVector<HeldSetting> writes;
    {
        QMutexLocker locker(&heldSettingsMutex);
        settingsHeld = false;
        writes.swap(heldSettings);
    }
    // One object per file: each file is written once, as its object goes.
    std::map<QString, std::unique_ptr<QSettings>> stores;
    for (const HeldSetting &held : writes) {
        std::unique_ptr<QSettings> &store = stores[held.file];
        if (!store)
            store = std::make_unique<QSettings>(held.file, held.format);
        storeIfChanged(*store, held.key, held.value);
    }
}

QString QCommonUtils::GetUserUsedPath(const QString &key)
{
    const QSettings settings(organizationName, applicationName);
    return settings.value(key).toString();
}

QString QCommonUtils::GetUpdateTempFolder(QString *failure)
{
    return GetMainTempFolder("upgrade", failure);
}

// ---- File kinds ----------------------------------------------------------------

bool QCommonUtils::CheckfileIsVideo(const QString &path)
{
    static const QStringList extensions{"3g2", "3gp", "asf", "avi",  "dv",  "flv",  "m2ts",
                                        "m4v", "mkv", "mod", "mov",  "mp4", "mpeg", "mpg",
                                        "mts", "ra",  "rm",  "rmvb", "td",  "tod",  "trp",
                                        "ts",  "vob", "wmv", "webm"};
    return matchesAnyPattern(path.toLower(), extensions);
}

bool QCommonUtils::CheckfileIsMusic(const QString &path)
{
    static const QStringList extensions{"aac", "ac3", "aiff", "amr", "ape", "flac", "iff", "m4a",
                                        "mka", "mp2", "mp3",  "ogg", "ra",  "wav",  "wma"};
    return matchesAnyPattern(path.toLower(), extensions);
}

bool QCommonUtils::CheckfileIsSubtitle(const QString &path)
{
    return matchesAnyPattern(path, {"vtt", "srt"});
}

bool QCommonUtils::CheckfileIsImage(const QString &path)
{
    return matchesAnyPattern(path, {"png", "jpg", "jpeg", "bmp"});
}

// ---- Whole files -------------------------------------------------------------

QString QCommonUtils::ReadAllFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QByteArray data = file.readAll();
    const int nul = data.indexOf('\0');
    if (nul >= 0)
        data.truncate(nul);
    return QString::fromUtf8(data);
}

bool QCommonUtils::WriteAllToFile(const QString &path, const QString &text)
{
    const int nul = text.indexOf(QChar(0));
    return WholeFile::write(path, (nul >= 0 ? text.left(nul) : text).toUtf8());
}

bool QCommonUtils::CheckisEmailAddress(const QString &text)
{
    static const QRegularExpression pattern(R"(\A(?:\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,4}\b)\z)",
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

bool QCommonUtils::CheckisPhoneNumber(const QString &text)
{
    static const QRegularExpression pattern(
        R"(\A1([358][0-9]|4[579]|66|7[0135678]|9[89])[0-9]{8}\z)");
    return pattern.match(text).hasMatch();
}

bool QCommonUtils::CheckFolderhadWritePermission(const QString &folder)
{
    QString path = folder;
    if (path.endsWith("/"))
        path.chop(1);
    if (!QFileInfo(path).isDir())
        return false;
    QTemporaryFile probe(path + "/permission.txt");
    if (!probe.open())
        return false;
    probe.write("Test");
    probe.close();
    return true; // the probe file is removed with `probe`
}

// ---- Folder trees --------------------------------------------------------------

void QCommonUtils::Cleanfolderfiles(const QString &folder, bool onlyDigestNamed,
                                    bool includeSubfolders)
{
    static const QRegularExpression digestFolder("/([a-fA-F0-9]{32})");
    if (folder.length() < 3)
        return;
    if (onlyDigestNamed && !digestFolder.match(folder).hasMatch())
        return;
    const QFileInfo folderInfo(folder);
    if (!isRealFolder(folderInfo))
        return;
    for (const QString &name : visibleEntries(folder)) {
        const QFileInfo entry(folder + "/" + name);
        if (isRealFolder(entry)) {
            if (includeSubfolders)
                Cleanfolderfiles(entry.filePath(), onlyDigestNamed, true);
        } else {
            QFile::remove(entry.filePath()); // a symlink goes, its target stays
        }
    }
    QDir().rmdir(folder);
}

bool QCommonUtils::RenameFolder(const QString &source, const QString &target, QString *failedEntry,
                                QString *failureReason)
{
    FirstFailure failure;
    const bool moved =
        placeFolderTree(source, target, &failure, &moveEntry, SourceFolders::RemoveEmptied);
    failure.report(failedEntry, failureReason);
    return moved;
}

bool QCommonUtils::CopyFolder(const QString &source, const QString &target, QString *failedEntry,
                              QString *failureReason, QStringList *made, QStringList *skipped)
{
    QString destination = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    FirstFailure failure;
    // A copy inside the folder it copies would copy itself without end.
    if (isInsideFolder(destination, source)) {
        failure.note(source, QString::fromLocal8Bit(std::strerror(EINVAL)));
        failure.report(failedEntry, failureReason);
        return false;
    }
    CopyForcing forcing(QFileInfo(destination).absolutePath());
    QByteArray block(1 << 20, Qt::Uninitialized);
    QStringList madeEntries;
    const auto copyEntry = [&](const QFileInfo &entry, const QString &copy, QString *reason) {
        if (entryExists(copy))
            return true; // an existing entry is kept, and never written through
        if (entry.isSymLink()) {
            if (!copyLink(entry.filePath(), copy)) {
                *reason = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            madeEntries << copy;
            forcing.madeIn(QFileInfo(copy).path());
            return true;
        }
        // A pipe, a socket or a device holds no data of its own: it is not
        // opened, nor copied.
        if (!entry.isFile()) {
            if (skipped)
                *skipped << entry.filePath();
            return true;
        }
        if (!copyFileWhole(entry.filePath(), copy, &block, reason))
            return false;
        madeEntries << copy;
        forcing.copied(copy);
        return true;
    };
    QStringList madeFolders;
    bool copied = placeFolderTree(source, destination, &failure, copyEntry, SourceFolders::Keep,
                                  &madeFolders);
    for (const QString &folder : qAsConst(madeFolders))
        forcing.madeIn(folder);
    // A copy is done only when every file is on the disk.
    QString forcingReason;
    if (copied && !forcing.finish(&forcingReason))
        copied = failure.note(source, forcingReason);
    failure.report(failedEntry, failureReason);
    if (made)
        *made = madeFolders + madeEntries;
    return copied;
}

bool QCommonUtils::isInsideFolder(const QString &path, const QString &folder)
{
    const QString inner = realLocation(path);
    const QString outer = realLocation(folder);
    return inner == outer || inner.startsWith(outer.endsWith('/') ? outer : outer + "/");
}

// ---- Digests -------------------------------------------------------------------

QString QCommonUtils::GetStringMD5(const QString &text)
{
    QString input = text.isEmpty() ? QString::fromLatin1(kEmptyTextStandIn) : text;
    const int nul = input.indexOf(QChar(0));
    if (nul >= 0)
        input.truncate(nul);
    return md5Hex(input.toUtf8()).toUpper();
}

QString QCommonUtils::CalculateFileMD5(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex()).toUpper();
}

QString QCommonUtils::CalculateFileMD5_Fast(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = file.size();
    QByteArray samples = file.read(1024);
    if (size >= 4098 && file.seek(size / 2))
        samples += file.read(1024);
    if (size >= 2049 && file.seek(size - 1024))
        samples += file.read(1024);
    return md5Hex(samples);
}

} // namespace MyQtCustom
