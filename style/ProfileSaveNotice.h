#pragma once

#include <QObject>
#include <QString>

// Tells the user that a style profile file could not be saved, copied or
// deleted, naming the file.
class ProfileSaveNotice : public QObject
{
    Q_OBJECT

public:
    static void report(const QString &path);
    // The profile in `source` could not be copied; `reason` says why.
    static void reportCopy(const QString &source, const QString &reason);
    // The profile's file could not be removed; it stays listed.
    static void reportDelete(const QString &path, const QString &reason);

private:
    static void show(const QString &text);
};
