#include "common/WholeFile.h"

#include "common/FittedName.h"
#include "common/HeldFolder.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QRandomGenerator>
#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Small writes gather here and reach the file in pieces of this size, each
// one checked.
constexpr int kBufferBytes = 64 * 1024;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isList(const QVariant &value)
{
    return value.userType() == QMetaType::QVariantList ||
           value.userType() == QMetaType::QStringList;
}

// The settings write an empty list as no value at all.
bool isEmptyValue(const QVariant &value)
{
    return !value.isValid() || (isList(value) && value.toList().isEmpty());
}

// A value as the settings write it into the file, for those they write
// through a data stream ("@Variant(...)").
QByteArray streamed(const QVariant &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    stream << value;
    return bytes;
}

// A value as it was set and as it was read back from the file, compared as
// the file holds them: the file holds text, so an int set comes back as its
// digits and a list of numbers as a list of texts, an empty list comes back
// as no value, and a NaN (of a file of another program's) is the same
// bytes, though no NaN equals itself.
bool sameValue(const QVariant &set, const QVariant &read)
{
    if (set == read || (isEmptyValue(set) && isEmptyValue(read)))
        return true;
    if (isList(set) && isList(read)) {
        const QVariantList setItems = set.toList();
        const QVariantList readItems = read.toList();
        if (setItems.size() != readItems.size())
            return false;
        for (int i = 0; i < setItems.size(); ++i) {
            if (!sameValue(setItems.at(i), readItems.at(i)))
                return false;
        }
        return true;
    }
    if (set.userType() == read.userType())
        return streamed(set) == streamed(read);
    return set.canConvert<QString>() && set.toString() == read.toString();
}

// About how many bytes the settings take as text, the most each character
// can take: room enough to write them all.
qint64 settingsTextSize(const QMap<QString, QVariant> &values)
{
    qint64 size = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QVariant &value = it.value();
        const qint64 text =
            value.canConvert<QString>() ? value.toString().size() : value.toByteArray().size() + 64;
        size += 8 * (it.key().size() + text) + 4;
    }
    return size;
}

// Why no file of `size` bytes can be written at `path`, as the system says,
// or nothing when it can; nothing stays of the try.
QString writeFailure(const QString &path, qint64 size)
{
    WholeFile probe(path);
    probe.setSyncToDisk(false);
    const QByteArray block(kBufferBytes, '\0');
    bool written = probe.open();
    for (qint64 done = 0; written && done < size; done += block.size())
        written = probe.write(block);
    written = written && probe.prepare();
    probe.cancel();
    return written ? QString() : probe.errorString();
}

// A file system that keeps no modes of its own (a FUSE FAT driver answers
// ENOSYS) takes the file all the same. ENOTSUP is EOPNOTSUPP here.
bool modesNotKept(int error)
{
    return error == ENOSYS || error == EPERM || error == EOPNOTSUPP;
}

// Temporary names are hidden and end in a mark no file of a user's has:
// ".<name>.halcrest-<letters>.tmp", the name shortened as far as the longest
// name of the folder needs.
constexpr char kTemporaryMark[] = ".halcrest-";
constexpr int kTemporaryLetters = 8;
constexpr char kTemporaryEnd[] = ".tmp";
constexpr int kMarkBytes = int(sizeof(kTemporaryMark)) - 1;
constexpr int kEndBytes = int(sizeof(kTemporaryEnd)) - 1;
constexpr int kTemporaryExtraBytes = 1 + kMarkBytes + kTemporaryLetters + kEndBytes;

// A name that is taken, or a file that a sweep took for a leftover before it
// was locked, is tried again under another name this often.
constexpr int kNamingAttempts = 100;

bool isTemporaryName(const char *name, size_t length)
{
    if (length < size_t(kTemporaryExtraBytes) || name[0] != '.')
        return false;
    const char *end = name + length - kEndBytes;
    const char *letters = end - kTemporaryLetters;
    if (std::memcmp(end, kTemporaryEnd, size_t(kEndBytes)) != 0 ||
        std::memcmp(letters - kMarkBytes, kTemporaryMark, size_t(kMarkBytes)) != 0)
        return false;
    return std::all_of(letters, end, [](char letter) {
        return (letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'z');
    });
}

constexpr char kLetterSet[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// ".<name>.halcrest-<letters>.tmp" for a file `name` of `folder` (which ends
// in a slash, or is empty for the current one).
QString temporaryName(const QString &folder, const QString &name, const QString &letters)
{
    return QLatin1Char('.') +
           FittedName::cut(name, FittedName::longestName(folder) - kTemporaryExtraBytes) +
           QLatin1String(kTemporaryMark) + letters + QLatin1String(kTemporaryEnd);
}

// "<folder>.<name>.halcrest-<random letters>.tmp".
QByteArray temporaryPathFor(const QString &folder, const QString &name)
{
    QString letters(kTemporaryLetters, QLatin1Char('0'));
    for (QChar &letter : letters)
        letter = QLatin1Char(
            kLetterSet[QRandomGenerator::global()->bounded(int(sizeof(kLetterSet)) - 1)]);
    return QFile::encodeName(folder + temporaryName(folder, name, letters));
}

QString folderOf(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Files without a name are given one through their entry in /proc.
bool canNameUnnamedFiles()
{
    static const bool canName = ::access("/proc/self/fd", X_OK) == 0;
    return canName;
}

// A folder's identity and the time of its last change of entries.
struct FolderState
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
    bool known = false;

    bool operator==(const FolderState &other) const
    {
        return known && other.known && device == other.device && inode == other.inode &&
               seconds == other.seconds && nanoseconds == other.nanoseconds;
    }
};

FolderState folderState(const QByteArray &folder)
{
    struct stat info = {};
    FolderState state;
    if (::stat(folder.constData(), &info) == 0)
        state = {info.st_dev, info.st_ino, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, true};
    return state;
}

// Folders read a moment ago and found without leftovers. Reading a folder of
// a thousand files takes a good part of a millisecond, as long as a small
// write itself: each write reads it only when something but this process's
// own writes changed it since. The clock that times changes moves in steps
// of some milliseconds and may hide a change made within one, so a folder is
// taken as clear for a few seconds at most.
class ClearFolders
{
public:
    bool isClear(const FolderState &now) const
    {
        const QMutexLocker locked(&m_mutex);
        const auto known = m_folders.constFind(qMakePair(now.device, now.inode));
        return known != m_folders.constEnd() && known->state == now &&
               known->since.elapsed() < kTrustedMs;
    }
    // A read of the folder begun at `before` found no temporary file.
    void foundClear(const FolderState &before, const FolderState &after)
    {
        if (!(before == after))
            return;
        const QMutexLocker locked(&m_mutex);
        if (m_folders.size() >= kMostFolders)
            m_folders.clear();
        Known &known = m_folders[qMakePair(after.device, after.inode)];
        known.state = after;
        known.since.start();
    }
    // The folder may hold a leftover from now on.
    void forget(const FolderState &now)
    {
        const QMutexLocker locked(&m_mutex);
        m_folders.remove(qMakePair(now.device, now.inode));
    }
    // This process changed the folder from `before` to `after`.
    void changed(const FolderState &before, const FolderState &after)
    {
        const QMutexLocker locked(&m_mutex);
        const auto known = m_folders.find(qMakePair(before.device, before.inode));
        if (known != m_folders.end() && known->state == before)
            known->state = after;
    }

private:
    static constexpr qint64 kTrustedMs = 2000;
    static constexpr int kMostFolders = 256;
    struct Known
    {
        FolderState state;
        QElapsedTimer since;
    };
    mutable QMutex m_mutex;
    QHash<QPair<quint64, quint64>, Known> m_folders;
};

ClearFolders &clearFolders()
{
    static ClearFolders folders;
    return folders;
}

// One change of `folder`'s entries by this process (`change` answers a
// system call's result), kept in the record of folders found clear.
template <typename Change> int changeFolder(const QByteArray &folder, Change change)
{
    const FolderState before = folderState(folder);
    const int result = change();
    if (result >= 0) {
        const int error = errno;
        clearFolders().changed(before, folderState(folder));
        errno = error;
    }
    return result;
}

// The files a writeSettings call puts in its work folder: its draft, the copy
// read back, the probe of a refused write, and what the settings and the
// writes of whole files make beside each (a lock file, a temporary file of
// six letters or digits, a temporary file of the program's).
bool isWorkFolderEntry(const QByteArray &name)
{
    static const QByteArray own[] = {"draft.ini", "check.ini", "probe"};
    if (::isTemporaryName(name.constData(), size_t(name.size())))
        return true;
    for (const QByteArray &file : own) {
        if (!name.startsWith(file))
            continue;
        const QByteArray rest = name.mid(file.size());
        if (rest.isEmpty() || rest == ".lock")
            return true;
        if (rest.size() == 7 && rest.at(0) == '.' &&
            std::all_of(rest.begin() + 1, rest.end(), [](char letter) {
                return (letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'z') ||
                       (letter >= 'A' && letter <= 'Z');
            }))
            return true;
    }
    return false;
}

// The temporary file `name` of the folder open as `folderHandle` open and
// locked when no live write holds it: a leftover. -1 else.
int openLeftoverFile(int folderHandle, const char *name)
{
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int handle = ::openat(folderHandle, name, O_RDONLY | flags);
    // A file the target's permissions leave write-only.
    if (handle < 0 && errno == EACCES)
        handle = ::openat(folderHandle, name, O_WRONLY | flags);
    if (handle < 0)
        return -1;
    if (HeldFolder::takeAbandoned(folderHandle, name, handle))
        return handle;
    ::close(handle);
    return -1;
}

// Removes the temporary file or work folder `name` of `folder` (open as
// `folderHandle`) when no live write holds it.
void removeLeftover(const QByteArray &folder, int folderHandle, const char *name)
{
    struct stat entry = {};
    if (::fstatat(folderHandle, name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISDIR(entry.st_mode)) {
        HeldFolder::removeAbandoned(QFile::decodeName(folder + '/' + name), isWorkFolderEntry);
        return;
    }
    if (!S_ISREG(entry.st_mode))
        return;
    const int handle = openLeftoverFile(folderHandle, name);
    if (handle < 0)
        return;
    ::unlinkat(folderHandle, name, 0);
    ::close(handle);
}

// A new temporary file of `target` (in `folder`, as the system names it),
// named at once and locked; a sweep that took it for a leftover before it
// was locked removes it, and then another is made. The handle, or -1 with
// `error` set.
int makeNamedTemporary(const QByteArray &folder, const QString &target, mode_t mode,
                       QByteArray *name, int *error)
{
    const QString targetFolder = folderOf(target);
    for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
        const QByteArray candidate = temporaryPathFor(targetFolder, target.mid(targetFolder.size()));
        const int handle = changeFolder(folder, [&candidate, mode] {
            return ::open(candidate.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode);
        });
        if (handle < 0) {
            if (errno == EEXIST || errno == EINTR)
                continue;
            *error = errno;
            return -1;
        }
        if (HeldFolder::lock(handle) != HeldFolder::Lock::HeldElsewhere &&
            HeldFolder::stillNames(AT_FDCWD, candidate.constData(), handle)) {
            *name = candidate;
            return handle;
        }
        ::close(handle);
    }
    *error = EEXIST;
    return -1;
}

// A link is written through: the file it names is replaced, the link stays.
QString writtenPath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? info.symLinkTarget() : target;
}

// A folder of one writeSettings call, locked while the call lives: the
// settings' drafts and their lock and save files stay in it, never beside the
// file. It goes with what it put there.
class WorkFolder
{
public:
    WorkFolder() : m_folder(isWorkFolderEntry) {}
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;
    // Makes the folder in `root`, named after the file it serves.
    bool make(const QString &root, const QString &forFile, QString *reason);
    QString filePath(const QString &name) const
    {
        return m_folder.path() + QLatin1Char('/') + name;
    }

private:
    HeldFolder m_folder;
    // The root, as the system names it, once the folder is made there.
    QByteArray m_root;
};

// Where settings are drafted, in turn, until one takes the drafts. The
// settings force each draft and its lock file to the disk, twice a write,
// which costs nothing only in the user's runtime folder (kept in memory on
// most systems); the system's temporary folder serves where there is none,
// or it is full, and at last the file's own folder, which has room for the
// drafts whenever it has room for the file.
QStringList workRoots(const QString &forFile)
{
    QStringList roots;
    // A root named by no path, or by a relative one, would put the drafts at
    // the system's root or in the working folder: the system's temporary
    // folder is "" where TMPDIR names a folder that is gone.
    for (const QString &root : {qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath()}) {
        if (root.startsWith(QLatin1Char('/')) && QFileInfo(root).isDir())
            roots << root;
    }
    const QString beside = QFileInfo(forFile).absolutePath();
    roots.removeAll(beside);
    roots << beside;
    return roots;
}

// The root's entries change as the folder comes and goes: kept in the
// record of folders found clear, so that the next write does not read the
// root again for them.
WorkFolder::~WorkFolder()
{
    if (!m_root.isEmpty())
        changeFolder(m_root, [this] {
            m_folder.remove();
            return 0;
        });
}

bool WorkFolder::make(const QString &root, const QString &forFile, QString *reason)
{
    // Named as the temporary files are, so that the sweep knows it.
    m_folder.setLetters(kLetterSet);
    m_folder.setMode(0700);
    const QString name = QFileInfo(forFile).fileName();
    const QString letters(kTemporaryLetters, QLatin1Char('X'));
    const QString pattern = temporaryName(root + QLatin1Char('/'), name, letters);
    const QByteArray systemRoot = QFile::encodeName(root);
    const auto make = [&] { return m_folder.make(root, pattern, reason) ? 0 : -1; };
    if (changeFolder(systemRoot, make) != 0)
        return false;
    m_root = systemRoot;
    return true;
}

// SIGXFSZ ends a program that writes past its file-size limit; ignored, the
// write fails with EFBIG instead, which the writes here report as "File too
// large". A handler the program set stays.
void ignoreFileSizeSignal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current = {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGXFSZ, SIG_IGN);
    });
}

} // namespace

WholeFile::WholeFile(const QString &path) : m_path(path), m_target(writtenPath(path)) {}

WholeFile::~WholeFile()
{
    cancel();
}

bool WholeFile::open()
{
    cancel();
    m_error.clear();
    m_failed = false;
    ignoreFileSizeSignal();
    // What the rename would refuse, or replace against the user's wish, is
    // refused before anything is written, with the system's word for it (a
    // read-only file system is not a matter of permissions).
    const QFileInfo existing(m_target);
    if (existing.isDir())
        return fail(systemReason(EISDIR));
    if (existing.exists() && ::access(QFile::encodeName(m_target).constData(), W_OK) != 0)
        return fail(systemReason(errno));
    if (QFile::encodeName(existing.fileName()).size() > FittedName::longestName(existing.path()))
        return fail(systemReason(ENAMETOOLONG));
    const QString folder = folderOf(m_target);
    m_folder = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!clearFolders().isClear(folderState(m_folder)))
        clearLeftovers(folder);
    if (!makeTemporary())
        return false;
    m_open = true;
    m_buffer.reserve(kBufferBytes);
    return true;
}

QByteArray WholeFile::temporaryPath() const
{
    const QString folder = folderOf(m_target);
    return temporaryPathFor(folder, m_target.mid(folder.size()));
}

bool WholeFile::makeTemporary()
{
    // Made with the mode of the file it replaces, or of a new file, which
    // the system narrows by the umask as for any file it makes: never
    // readable by more than the file will be.
    struct stat existing = {};
    const mode_t mode = ::stat(QFile::encodeName(m_target).constData(), &existing) == 0
                            ? existing.st_mode & 0777
                            : mode_t(m_newFileMode & 0777);
    // Without a name until it is whole: a write killed before that leaves
    // nothing at all.
    if (canNameUnnamedFiles()) {
        m_handle = ::open(m_folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (m_handle >= 0) {
            // Nothing else can reach it before it has a name: the lock is its own.
            HeldFolder::lock(m_handle);
            return true;
        }
    }
    // A file system that keeps no unnamed files: the file is named at once.
    int error = 0;
    m_handle = makeNamedTemporary(m_folder, m_target, mode, &m_temporaryName, &error);
    return m_handle >= 0 || fail(systemReason(error));
}

bool WholeFile::nameTemporary()
{
    const QByteArray unnamed = "/proc/self/fd/" + QByteArray::number(m_handle);
    for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
        const QByteArray name = temporaryPath();
        const int linked = changeFolder(m_folder, [&] {
            return ::linkat(AT_FDCWD, unnamed.constData(), AT_FDCWD, name.constData(),
                            AT_SYMLINK_FOLLOW);
        });
        if (linked == 0) {
            m_temporaryName = name;
            return true;
        }
        if (errno != EEXIST && errno != EINTR)
            break;
    }
    // The file system made the file but will not name it (a sandbox may hide
    // /proc, a driver may not link): its bytes go to a file named from the
    // start.
    return copyToNamedTemporary();
}

bool WholeFile::copyToNamedTemporary()
{
    struct stat unnamed = {};
    if (::fstat(m_handle, &unnamed) != 0)
        return fail(systemReason(errno));
    QByteArray name;
    int error = 0;
    const int named =
        makeNamedTemporary(m_folder, m_target, unnamed.st_mode & 07777, &name, &error);
    if (named < 0)
        return fail(systemReason(error));
    const int unnamedHandle = m_handle;
    m_handle = named;
    m_temporaryName = name;
    QByteArray block(kBufferBytes, Qt::Uninitialized);
    for (off_t offset = 0;;) {
        const ssize_t read = ::pread(unnamedHandle, block.data(), size_t(block.size()), offset);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0) {
            ::close(unnamedHandle);
            return fail(systemReason(errno));
        }
        if (read == 0)
            break;
        if (!writeOut(block.constData(), read)) {
            ::close(unnamedHandle);
            return false;
        }
        offset += read;
    }
    ::close(unnamedHandle);
    if (m_syncToDisk && ::fsync(m_handle) != 0 && errno != EINVAL)
        return fail(systemReason(errno));
    if (::fchmod(m_handle, unnamed.st_mode & 07777) != 0 && !modesNotKept(errno))
        return fail(systemReason(errno));
    return true;
}

bool WholeFile::write(const char *data, qint64 size)
{
    if (!m_open || m_failed)
        return false;
    // More bytes after prepare(): the commit readies the file again.
    m_prepared = false;
    if (m_buffer.size() + size <= kBufferBytes) {
        m_buffer.append(data, int(size));
        return true;
    }
    const QByteArray pending = m_buffer;
    m_buffer.clear();
    if (!writeOut(pending.constData(), pending.size()))
        return false;
    if (size < kBufferBytes) {
        m_buffer.append(data, int(size));
        return true;
    }
    return writeOut(data, size);
}

bool WholeFile::writeOut(const char *data, qint64 size)
{
    // A call may take only part of the bytes (a file-size limit does that),
    // so it goes on until all are there or one call refuses.
    qint64 done = 0;
    while (done < size) {
        const ssize_t written = ::write(m_handle, data + done, size_t(size - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(systemReason(written < 0 ? errno : ENOSPC));
        done += written;
    }
    return true;
}

bool WholeFile::prepare()
{
    if (!m_open || m_failed)
        return false;
    if (m_prepared)
        return true;
    const QByteArray pending = m_buffer;
    m_buffer.clear();
    if (!writeOut(pending.constData(), pending.size()))
        return false;
    // A disk that took the bytes into its cache may still refuse them when
    // they are written out.
    if (m_syncToDisk && ::fsync(m_handle) != 0 && errno != EINVAL)
        return fail(systemReason(errno));
    // A file replaced keeps its permissions, those the umask took away too,
    // and so does a copy.
    struct stat existing = {};
    struct stat written = {};
    mode_t kept = mode_t(m_newFileMode & 07777);
    bool keep = m_exactMode;
    if (::stat(QFile::encodeName(m_target).constData(), &existing) == 0) {
        kept = existing.st_mode & 07777;
        keep = true;
    }
    if (keep && (::fstat(m_handle, &written) != 0 || (written.st_mode & 07777) != kept) &&
        ::fchmod(m_handle, kept) != 0 && !modesNotKept(errno))
        return fail(systemReason(errno));
    if (m_temporaryName.isEmpty() && !nameTemporary())
        return false;
    m_prepared = true;
    return true;
}

bool WholeFile::commit()
{
    if (!prepare())
        return false;
    const QByteArray target = QFile::encodeName(m_target);
    if (changeFolder(m_folder, [&] {
            return ::rename(m_temporaryName.constData(), target.constData());
        }) != 0)
        return fail(systemReason(errno));
    m_temporaryName.clear();
    cancel();
    return true;
}

void WholeFile::cancel()
{
    if (m_handle >= 0) {
        // Removed while still locked, so no sweep meets it half gone.
        if (!m_temporaryName.isEmpty())
            changeFolder(m_folder, [this] { return ::unlink(m_temporaryName.constData()); });
        ::close(m_handle);
    }
    m_handle = -1;
    m_temporaryName.clear();
    m_open = false;
    m_prepared = false;
    m_buffer.clear();
}

bool WholeFile::fail(const QString &reason)
{
    if (!m_failed) {
        m_failed = true;
        m_error = reason.isEmpty() ? tr("Unknown error") : reason;
    }
    cancel();
    return false;
}

QString WholeFile::failureText() const
{
    return failureText(m_path, m_error);
}

QString WholeFile::failureText(const QString &path, const QString &reason)
{
    return tr("The file %1 could not be written: %2").arg(path, reason);
}

bool WholeFile::isTemporaryName(const QString &fileName)
{
    const QByteArray name = QFile::encodeName(fileName);
    return ::isTemporaryName(name.constData(), size_t(name.size()));
}

bool WholeFile::isLeftover(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int nameStart = name.lastIndexOf('/') + 1;
    if (!::isTemporaryName(name.constData() + nameStart, size_t(name.size() - nameStart)))
        return false;
    struct stat entry = {};
    if (::lstat(name.constData(), &entry) != 0)
        return false;
    if (S_ISDIR(entry.st_mode))
        return HeldFolder::isAbandoned(path);
    if (!S_ISREG(entry.st_mode))
        return false;
    const int handle = openLeftoverFile(AT_FDCWD, name.constData());
    if (handle < 0)
        return false;
    ::close(handle);
    return true;
}

void WholeFile::clearLeftovers(const QString &folder)
{
    const QByteArray folderName =
        QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    const int folderHandle = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *listing = folderHandle < 0 ? nullptr : ::fdopendir(folderHandle);
    if (!listing) {
        if (folderHandle >= 0)
            ::close(folderHandle);
        return;
    }
    const FolderState before = folderState(folderName);
    // One read of the folder; what it names is looked at after.
    QList<QByteArray> leftovers;
    while (const dirent *entry = ::readdir(listing)) {
        if (::isTemporaryName(entry->d_name, std::strlen(entry->d_name)))
            leftovers << QByteArray(entry->d_name);
    }
    for (const QByteArray &name : qAsConst(leftovers))
        removeLeftover(folderName, folderHandle, name.constData());
    ::closedir(listing);
    // A folder where live writes hold files is read again: one of them may
    // be killed without a change of the folder.
    if (leftovers.isEmpty())
        clearFolders().foundClear(before, folderState(folderName));
}

int WholeFile::makeHeldTemporary(const QString &target, QString *path, QString *reason,
                                 uint mode)
{
    ignoreFileSizeSignal();
    const QString written = writtenPath(target);
    const QString folder = folderOf(written);
    const QByteArray folderName = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!clearFolders().isClear(folderState(folderName)))
        clearLeftovers(folder);
    QByteArray name;
    int error = 0;
    const int handle = makeNamedTemporary(folderName, written, mode_t(mode & 0777), &name, &error);
    // Its holder may let it go without removing it: the folder is no longer
    // one known to be clear.
    clearFolders().forget(folderState(folderName));
    if (handle < 0) {
        if (reason)
            *reason = systemReason(error);
        return -1;
    }
    if (path)
        *path = QFile::decodeName(name);
    return handle;
}

bool WholeFile::write(const QString &path, const QByteArray &bytes, QString *error)
{
    WholeFile file(path);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    if (error)
        *error = file.failureText();
    return false;
}

namespace {

// How drafting the settings in one work folder went.
enum class Draft { Done, PlaceFailed, Refused };

// Drafts the file `path`, which holds `current`, in `work`: QSettings writes
// the draft, starting from what the file holds, so that the keys it does not
// set are kept, and the draft is read back under another name. `bytes` gets
// the file's new bytes; `reason` why they could not be made.
Draft draftSettings(const WorkFolder &work, const QByteArray &current,
                    const std::function<void(QSettings &)> &fill, QByteArray *bytes,
                    QString *reason)
{
    const auto writeDraft = [](const QString &draft, const QByteArray &content, QString *why) {
        WholeFile file(draft);
        // Only the file itself stays, and only it is forced to the disk.
        file.setSyncToDisk(false);
        if (file.open() && file.write(content) && file.commit())
            return true;
        *why = file.errorString();
        return false;
    };
    const QString draft = work.filePath(QStringLiteral("draft.ini"));
    if (!writeDraft(draft, current, reason))
        return Draft::PlaceFailed;
    QMap<QString, QVariant> expected;
    QTextCodec *codec = nullptr;
    bool synced = false;
    {
        QSettings settings(draft, QSettings::IniFormat);
        fill(settings);
        settings.sync();
        // Lines the settings cannot read are lost in the rewrite. (The fill
        // may set the codec: the file is read only after it.)
        if (settings.status() == QSettings::FormatError) {
            *reason = WholeFile::tr("the file is not in INI format");
            return Draft::Refused;
        }
        synced = settings.status() == QSettings::NoError;
        const QStringList keys = settings.allKeys();
        for (const QString &key : keys)
            expected.insert(key, settings.value(key));
        codec = settings.iniCodec();
    }
    // The settings keep the system's reason to themselves (and may even take
    // a draft cut short for a whole one): the system is asked again.
    const auto draftFailure = [&](const QString &unknown) {
        const QString said = writeFailure(work.filePath(QStringLiteral("probe")),
                                          current.size() + settingsTextSize(expected));
        *reason = said.isEmpty() ? unknown : said;
        return Draft::PlaceFailed;
    };
    if (!synced)
        return draftFailure(WholeFile::tr("Unknown error"));
    QFile drafted(draft);
    if (!drafted.open(QIODevice::ReadOnly)) {
        *reason = drafted.errorString();
        return Draft::PlaceFailed;
    }
    *bytes = drafted.readAll();
    drafted.close();
    // Every line the settings write ends in a line break: a draft that does
    // not lost its tail, though what is left may still read the same.
    if (!bytes->isEmpty() && !bytes->endsWith('\n'))
        return draftFailure(WholeFile::tr("the file was cut short"));

    // Read back under another name: settings opened on the draft's own path
    // would answer from the values just set, not from the disk.
    const QString check = work.filePath(QStringLiteral("check.ini"));
    if (!writeDraft(check, *bytes, reason))
        return Draft::PlaceFailed;
    QSettings settings(check, QSettings::IniFormat);
    if (codec)
        settings.setIniCodec(codec);
    bool whole = settings.allKeys().size() == expected.size();
    for (auto it = expected.cbegin(); whole && it != expected.cend(); ++it)
        whole = sameValue(it.value(), settings.value(it.key()));
    if (!whole || settings.status() != QSettings::NoError)
        return draftFailure(WholeFile::tr("the file was cut short"));
    return Draft::Done;
}

} // namespace

bool WholeFile::writeSettings(const QString &path, const std::function<void(QSettings &)> &fill,
                              QString *error, QByteArray *written)
{
    const auto failWith = [&](const QString &reason) {
        if (error)
            *error = failureText(path, reason);
        return false;
    };
    QByteArray current;
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return failWith(existing.errorString());
        current = existing.readAll();
        existing.close();
    }

    // A place that cannot take the drafts (a full runtime folder, say) hands
    // them on to the next; the last one's reason is the file's.
    QByteArray bytes;
    QString reason;
    Draft drafted = Draft::PlaceFailed;
    const QStringList roots = workRoots(path);
    // What calls killed part way left goes first, so that it takes no room;
    // a root found clear a moment ago, and changed since only by this
    // process, is not read again.
    for (const QString &root : roots) {
        if (!clearFolders().isClear(folderState(QFile::encodeName(root))))
            clearLeftovers(root);
    }
    for (const QString &root : roots) {
        WorkFolder work;
        if (!work.make(root, path, &reason))
            continue;
        drafted = draftSettings(work, current, fill, &bytes, &reason);
        if (drafted != Draft::PlaceFailed)
            break;
    }
    if (drafted != Draft::Done)
        return failWith(reason);
    if (!write(path, bytes, error))
        return false;
    if (written)
        *written = bytes;
    return true;
}
