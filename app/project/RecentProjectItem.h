#pragma once

#include <QString>

// One entry of the start page's project library.
struct RecentProjectItem
{
    // The project's description file.
    QString path;
    // The file's name without its suffix.
    QString name;
    // The last save, local time "yyyy-MM-dd HH:mm:ss".
    QString date;
    // The description file's "IconData" ("data:image/png;base64,..."), or "".
    QString iconData;
};
