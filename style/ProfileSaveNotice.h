#pragma once

#include <QObject>
#include <QString>

// Tells the user that a style profile file could not be saved, copied or
// deleted, naming the file and the reason.
class ProfileSaveNotice : public QObject
{
    Q_OBJECT

public:
    // `failure` names the file and says why ("The file ... could not be
    // written: No space left on device").
    static void report(const QString &failure);
    // What report() shows, for a caller that tells the user itself.
    static QString failureText(const QString &failure);
    // The profile in `source` could not be copied; `reason` says why.
    static void reportCopy(const QString &source, const QString &reason);
    // The profile's file could not be removed; it stays listed.
    static void reportDelete(const QString &path, const QString &reason);

private:
    static void show(const QString &text);
};
