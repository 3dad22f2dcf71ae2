#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// A folder that a piece of work puts its files together in, held with a lock
// for as long as the work lives, so that a sweep can tell it from one that a
// killed process left (its lock went with it) and removes only those. On a
// file system that keeps no locks the folder serves all the same, but no
// sweep ever takes it for abandoned.
//
// Only files the work itself names are ever removed (`isOwnEntry` knows their
// names): a folder that holds anything else, a folder or a link among them,
// stays with all it holds.
class HeldFolder
{
public:
    using EntryTest = std::function<bool(const QByteArray &name)>;

    explicit HeldFolder(EntryTest isOwnEntry) : m_isOwnEntry(std::move(isOwnEntry)) {}
    // Removes the folder's own files and the folder, unless it was released.
    ~HeldFolder();
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;

    // The characters of a name's random part: letters of both cases and
    // digits unless set.
    void setLetters(const QByteArray &letters) { m_letters = letters; }
    // The permission bits the folder is made with (0777 unless set), which
    // the system narrows by the umask as for any folder it makes.
    void setMode(uint mode) { m_mode = mode; }

    // Makes a new folder in `parent`, named `pattern` with its last run of
    // "X" taken by as many random characters, and holds it. False when none
    // could be made, and `reason` gets the system's reason.
    bool make(const QString &parent, const QString &pattern, QString *reason);
    QString path() const { return m_path; }
    // Removes the folder's own files and then the folder now, while it is
    // still held; what is not its own stays, and the folder with it.
    void remove();
    // Lets the folder go and leaves it as it is (it took its place under
    // another name, say); from then on nobody holds it.
    void release();

    // Whether `folder` is one that nobody holds: its lock can be taken and
    // it is still the folder at that name.
    static bool isAbandoned(const QString &folder);
    // Removes `folder` and its files when nobody holds it and it holds
    // nothing but files that `isOwnEntry` knows; it is held while it goes, so
    // that no one takes it meanwhile.
    static void removeAbandoned(const QString &folder, const EntryTest &isOwnEntry);

    // How taking a lock without waiting went.
    enum class Lock { Taken, HeldElsewhere, NotKept };
    // Takes the lock of the file or folder open as `handle` without waiting.
    // The writes of whole files hold their temporary files by it too, so
    // that a sweep tells a live one from a leftover.
    static Lock lock(int handle);
    // Whether `name` in the folder open as `folderHandle` (AT_FDCWD for a
    // path) still names what `handle` has open; a link is not followed.
    static bool stillNames(int folderHandle, const char *name, int handle);
    // Takes the lock of what `handle` has open when nobody holds it, and
    // tells whether `name` (as for `stillNames`) still names it then: the
    // work that made it is gone, and work that made it a moment ago and
    // locks it now finds it gone.
    static bool takeAbandoned(int folderHandle, const char *name, int handle);

private:
    EntryTest m_isOwnEntry;
    QString m_path;
    QByteArray m_letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    uint m_mode = 0777;
    int m_handle = -1;
};
