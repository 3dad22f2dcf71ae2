#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <functional>

class QSettings;

// Writes one file whole or not at all. The bytes go to a file of the target's
// folder that has no name while it is written (where the file system keeps
// such files; elsewhere it has a temporary name from the start); once every
// write and the last flush reached it, it takes a temporary name beside the
// target and replaces the target by a rename. On any failure it is dropped
// and the target keeps what it held. The save file alone is not enough: a
// tail it keeps buffered is written inside its commit, where a full disk is
// not noticed, and a write cut short by a file-size limit is not an error to
// it. So the bytes go out by the system's own calls, each one's count checked.
//
// A write killed part way leaves at most a hidden temporary file (see
// isTemporaryName); the next write in that folder removes it. Each write holds
// a lock on its file while it lives, so no write removes another's.
class WholeFile
{
    Q_DECLARE_TR_FUNCTIONS(WholeFile)

public:
    explicit WholeFile(const QString &path);
    ~WholeFile();
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    // Results read straight after they are written need not wait for the
    // disk; everything else is forced to it before it takes its name.
    void setSyncToDisk(bool sync) { m_syncToDisk = sync; }
    // The permission bits a new file is made with (0666 unless set), which
    // the system narrows by the umask as for any file it makes. A file
    // replaced keeps its own all the same.
    void setNewFileMode(uint mode) { m_newFileMode = mode; }
    // The permission bits a new file gets exactly, whatever the umask: a
    // copy keeps its source's.
    void setExactNewFileMode(uint mode)
    {
        m_newFileMode = mode;
        m_exactMode = true;
    }

    bool open();
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Everything commit() does but giving the file its name: once this
    // answers true, commit() only renames. Several files readied so take
    // their names after the last of them is written whole.
    bool prepare();
    // Renames the file into place; false (and the target untouched) when any
    // step before failed or this one does.
    bool commit();
    void cancel();

    QString path() const { return m_path; }
    // The system's reason for the first failure ("No space left on device").
    QString errorString() const { return m_error; }
    // "The file <path> could not be written: <reason>".
    QString failureText() const;

    // The whole file in one call; `error`, when given, gets failureText().
    static bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);

    // An INI file as QSettings writes it: `fill` sets the values on settings
    // that already hold the file's current ones, and the result is read back
    // before it replaces the file, so a cut-short file never takes its place.
    // The settings' drafts (and their lock and save files) stay in a work
    // folder of their own, in the user's runtime folder ($XDG_RUNTIME_DIR)
    // or else the system's temporary folder, and only the file itself is
    // forced to the disk.
    // `written`, when given, gets the bytes that now make the file.
    static bool writeSettings(const QString &path, const std::function<void(QSettings &)> &fill,
                              QString *error = nullptr, QByteArray *written = nullptr);

    static QString failureText(const QString &path, const QString &reason);

    // Whether `fileName` (a name without folder) is one that WholeFile gives
    // the temporary files of its writes (and the work folders of its
    // settings): ".<name>.halcrest-<8 letters or digits>.tmp".
    static bool isTemporaryName(const QString &fileName);
    // Removes from `folder` the temporary files (and work folders) that
    // writes killed part way left there; one that a live write still holds
    // stays.
    static void clearLeftovers(const QString &folder);
    // Whether `path` is a temporary file or work folder that a write killed
    // part way left: nobody holds it any more, as clearLeftovers decides. One
    // that a live write holds, in this process or another, is not.
    static bool isLeftover(const QString &path);

    // A new, empty temporary file beside `target`, under the temporary name
    // of its writes, for a writer that needs a name from the start (an
    // encoder that opens its output by name). The answer is the file's
    // handle, held for as long as it stays open, so that no sweep takes it;
    // once it is closed, or its holder is killed, the next write into that
    // folder clears it. -1 when none could be made: `reason` says why.
    // `path` gets the file's name.
    static int makeHeldTemporary(const QString &target, QString *path, QString *reason,
                                 uint mode = 0666);

private:
    bool makeTemporary();
    bool nameTemporary();
    bool copyToNamedTemporary();
    QByteArray temporaryPath() const;
    bool writeOut(const char *data, qint64 size);
    bool fail(const QString &reason);

    QString m_path;
    QString m_target;
    // The target's folder, as the system names it.
    QByteArray m_folder;
    // Empty while the file has no name.
    QByteArray m_temporaryName;
    QByteArray m_buffer;
    QString m_error;
    int m_handle = -1;
    uint m_newFileMode = 0666;
    bool m_open = false;
    bool m_failed = false;
    bool m_prepared = false;
    bool m_syncToDisk = true;
    bool m_exactMode = false;
};
