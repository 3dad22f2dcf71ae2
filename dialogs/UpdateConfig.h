#pragma once

#include "dialogs/VerItem.h"

#include <QList>
#include <QString>

class QByteArray;

// The update configuration as the update check reads it: the version offered
// to this platform and that platform's version items in one language, newest
// first. The file comes from the web server: its texts are plain text to be
// shown, never markup, and it is parsed only within OutsideXml's limits.
class UpdateConfig
{
public:
    // The platform entry this build reads.
    static QString platformName() { return "linux"; }

    // Reads the file at `path`. `automatic` picks the version offered to the
    // daily check; `language` the items kept, English ones when it has none.
    // False, with `error` set, when the file is missing, not XML or beyond
    // the size and nesting limits.
    bool read(const QString &path, bool automatic, const QString &language, QString *error);
    // The same for the file's bytes.
    bool readBytes(const QByteArray &bytes, bool automatic, const QString &language,
                   QString *error);

    // The offered version: "0.0.0" when the file has no entry for this platform.
    QString chosenVersion() const { return m_chosenVersion; }
    const QList<VerItem> &items() const { return m_items; }
    // The item of exactly the offered version, or null.
    const VerItem *offeredItem() const;

private:
    QString m_chosenVersion = "0.0.0";
    QList<VerItem> m_items;
};
