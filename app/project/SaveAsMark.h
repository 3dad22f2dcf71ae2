#pragma once

#include <QString>

// The mark a Save As keeps inside the "project" folder it fills, from before
// its first file there until the description has taken its name beside it:
// a folder that holds a mark nobody holds is one that a Save As left when it
// was killed, which the next Save As there takes over and starts clean. The
// mark is held with a lock for as long as its Save As lives; on a file system
// that keeps no locks nobody can tell, and no mark is taken for abandoned.
class SaveAsMark
{
public:
    enum class State {
        None,      // no mark of this program's
        Abandoned, // left by a Save As that was killed
        Held,      // a Save As fills the folder now, or nobody can tell
    };

    SaveAsMark() = default;
    // Lets the mark go and leaves it where it is.
    ~SaveAsMark();
    SaveAsMark(const SaveAsMark &) = delete;
    SaveAsMark &operator=(const SaveAsMark &) = delete;

    static State stateOf(const QString &subFolder);
    // Whether `fileName` is the name the mark takes.
    static bool isMarkName(const QString &fileName);

    // Marks `subFolder` for this Save As: takes over the mark a killed one
    // left, or makes a new one, whole before it takes its name and forced
    // to the disk. False, with the system's reason, when it can do neither.
    bool take(const QString &subFolder, QString *reason);
    // Whether the mark taken is one a killed Save As left.
    bool tookOver() const { return m_tookOver; }
    // The Save As is over: the mark goes.
    void remove();
    // Removes the mark a killed Save As left in `subFolder`, when it did.
    static void removeAbandoned(const QString &subFolder);

private:
    void release();

    QString m_path;
    int m_handle = -1;
    bool m_tookOver = false;
};
