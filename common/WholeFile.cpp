#include "common/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QSettings>
#include <QTemporaryFile>
#include <QVariant>

#include <cerrno>
#include <cstring>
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

// A value as it was set and as it was read back from the file: the file
// holds text, so an int set comes back as its digits.
bool sameValue(const QVariant &set, const QVariant &read)
{
    if (set == read)
        return true;
    return set.userType() != read.userType() && set.canConvert<QString>() &&
           set.toString() == read.toString();
}

// The permissions a new file gets: what QFile would give it (0666 less the
// umask). The umask is read from /proc, so that no other thread sees it
// changed.
mode_t newFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    mode_t mask = 022;
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            bool ok = false;
            const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
            if (line.startsWith("Umask:") && ok)
                mask = static_cast<mode_t>(value);
        }
    }
    return 0666 & ~mask;
}

// Why no temporary file named after `pattern` can be made. The temporary
// file may have been made without a name and then failed to get one, which
// hides the reason; the system's own call tells it.
QString namingFailure(const QString &pattern)
{
    QByteArray name = QFile::encodeName(pattern);
    const int handle = ::mkstemp(name.data());
    if (handle < 0)
        return systemReason(errno);
    ::close(handle);
    ::unlink(name.constData());
    return WholeFile::tr("Unknown error");
}

// The longest name a file of that folder may have, in bytes.
int longestName(const QString &folder)
{
    const long longest =
        ::pathconf(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                   _PC_NAME_MAX);
    return int(longest > 0 ? longest : 255);
}

// Where the bytes wait for their name: beside the file, named after it as far
// as the longest name leaves room for the six random letters, `more` times
// over for temporary files named after this one in turn.
QString temporaryPattern(const QString &path, int more = 0)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    QString name = path.mid(slash + 1);
    const int room = longestName(path.left(slash + 1)) - (1 + more) * int(sizeof(".XXXXXX") - 1);
    while (!name.isEmpty() && QFile::encodeName(name).size() > room)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return path.left(slash + 1) + name + QStringLiteral(".XXXXXX");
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

} // namespace

WholeFile::WholeFile(const QString &path)
    : m_path(path), m_target(writtenPath(path))
{
}

WholeFile::~WholeFile()
{
    cancel();
}

bool WholeFile::open()
{
    cancel();
    m_error.clear();
    m_failed = false;
    // What the rename would refuse, or replace against the user's wish, is
    // refused before anything is written.
    const QFileInfo existing(m_target);
    if (existing.isDir())
        return fail(systemReason(EISDIR));
    if (existing.exists() && !existing.isWritable())
        return fail(systemReason(EACCES));
    if (QFile::encodeName(existing.fileName()).size() > longestName(existing.path()))
        return fail(systemReason(ENAMETOOLONG));
    m_file.setFileTemplate(temporaryPattern(m_target));
    m_file.setAutoRemove(true);
    if (!m_file.open())
        return fail(m_file.errorString());
    if (m_file.fileName().isEmpty()) {
        const QString reason = namingFailure(m_file.fileTemplate());
        m_file.close();
        return fail(reason);
    }
    m_open = true;
    m_buffer.reserve(kBufferBytes);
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
    const int handle = m_file.handle();
    qint64 done = 0;
    while (done < size) {
        const ssize_t written = ::write(handle, data + done, size_t(size - done));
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
    if (m_syncToDisk && ::fsync(m_file.handle()) != 0 && errno != EINVAL)
        return fail(systemReason(errno));
    // A file replaced keeps its permissions, a new one gets the usual ones.
    struct stat existing = {};
    const QByteArray target = QFile::encodeName(m_target);
    const mode_t mode =
        ::stat(target.constData(), &existing) == 0 ? existing.st_mode & 07777 : newFileMode();
    if (::fchmod(m_file.handle(), mode) != 0)
        return fail(systemReason(errno));
    m_prepared = true;
    return true;
}

bool WholeFile::commit()
{
    if (!prepare())
        return false;
    const QByteArray target = QFile::encodeName(m_target);
    const QByteArray written = QFile::encodeName(m_file.fileName());
    if (::rename(written.constData(), target.constData()) != 0)
        return fail(systemReason(errno));
    m_file.setAutoRemove(false);
    m_file.close();
    m_open = false;
    m_prepared = false;
    return true;
}

void WholeFile::cancel()
{
    if (m_open) {
        m_file.close();
        m_file.remove();
    }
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

bool WholeFile::write(const QString &path, const QByteArray &bytes, QString *error)
{
    WholeFile file(path);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    if (error)
        *error = file.failureText();
    return false;
}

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

    // The drafts below are written as the file would be, and their failures
    // are the file's.
    const auto writeDraft = [](QTemporaryFile &file, const QByteArray &bytes, QString *reason) {
        if (!file.open()) {
            *reason = file.errorString();
            return false;
        }
        file.close();
        if (file.fileName().isEmpty()) {
            *reason = namingFailure(file.fileTemplate());
            return false;
        }
        WholeFile draft(file.fileName());
        if (draft.open() && draft.write(bytes) && draft.commit())
            return true;
        *reason = draft.errorString();
        return false;
    };

    // QSettings writes a draft beside the file, starting from what the file
    // holds, so that the keys it does not set are kept; it saves the draft
    // through a temporary file of its own.
    QTemporaryFile draftFile(temporaryPattern(path, 1));
    QString reason;
    if (!writeDraft(draftFile, current, &reason))
        return failWith(reason);
    const QString draft = draftFile.fileName();
    QMap<QString, QVariant> expected;
    QTextCodec *codec = nullptr;
    {
        QSettings settings(draft, QSettings::IniFormat);
        fill(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return failWith(systemReason(EIO));
        const QStringList keys = settings.allKeys();
        for (const QString &key : keys)
            expected.insert(key, settings.value(key));
        codec = settings.iniCodec();
    }
    QFile drafted(draft);
    if (!drafted.open(QIODevice::ReadOnly))
        return failWith(drafted.errorString());
    const QByteArray bytes = drafted.readAll();
    drafted.close();
    // Every line the settings write ends in a line break: a draft that does
    // not lost its tail, though what is left may still read the same.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        return failWith(tr("the file was cut short"));

    // Read back under another name: settings opened on the draft's own path
    // would answer from the values just set, not from the disk.
    QTemporaryFile checkFile(temporaryPattern(path));
    if (!writeDraft(checkFile, bytes, &reason))
        return failWith(reason);
    {
        QSettings check(checkFile.fileName(), QSettings::IniFormat);
        if (codec)
            check.setIniCodec(codec);
        if (check.status() != QSettings::NoError || check.allKeys().size() != expected.size())
            return failWith(tr("the file was cut short"));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            if (!sameValue(it.value(), check.value(it.key())))
                return failWith(tr("the file was cut short"));
        }
    }
    if (!write(path, bytes, error))
        return false;
    if (written)
        *written = bytes;
    return true;
}
