#pragma once

#include <QString>

// One version item of the update configuration, in the interface language:
// what the change log shows, and what a download of that version needs.
struct VerItem
{
    QString Ver;
    QString Size;
    QString ReleaseDate;
    // Every change line, each followed by "\n".
    QString Info;
    QString IsMustUpdate;
    QString DLURL;
    QString DLMD5;
};
