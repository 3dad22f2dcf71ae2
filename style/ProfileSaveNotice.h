#pragma once

#include <QObject>
#include <QString>

// Tells the user that a style profile could not be saved, naming its file.
class ProfileSaveNotice : public QObject
{
    Q_OBJECT

public:
    static void report(const QString &path);
};
