#pragma once

#include <QString>
#include <QStringList>

// One toolkit as its description file tells it. Every field is the trimmed
// text of the description's element of the same name ("-" written as "_");
// `Drag_File` has no element and is filled in by the list for the one
// toolkit that offers a file to drag out.
//
// Records are shared (QSharedPointer) between the list that reads them and the
// cards that show them, so a card scheduled for deletion by a reload never
// reads a freed record.
struct ToolKitRecord
{
    QString PRODUCTINFO_COMPANY;
    QString PRODUCTINFO_NAME;
    QString Title;
    QString Title_ZH;
    QString Desc;
    QString Desc_ZH;
    QString Version;
    QString Icon_URL;
    QString Icon_Data;
    QString Exec_Name;
    QString Installer_UUID;
    QString DownloadURL1;
    QString DownloadURL2;
    QString FileMD5;
    QString HelpLink;
    QString Free;
    QString Drag_File;
    QString UIbgcolor;
    QString UIbgcolor_deep;
    QString UIBtncolor;
    QString UIBtnlightcolor;
    QString UIBtncolor_deep;
    QString UIBtnlightcolor_deep;
    QString UIBtnTXTcolor;
    QString UIBtnTXTcolor_deep;
    QString UIBtnTXT;
    QString UIBtnTXT_ZH;

    // The 26 element names of a description, in field order.
    static const QStringList &xmlTags();
    // The field an element fills (case-sensitive), or null for an unknown tag.
    QString *fieldForTag(const QString &tag);

    // Fields that become file or folder names are checked before use: a
    // description naming "..", "/" or control characters never gets a path.
    // Empty is allowed here; the operations that need a name refuse it.
    bool checkPathFields(QString *error) const;

    // A single folder or file name: not empty, not "." or "..", no "/", "\",
    // control characters or leading blank.
    static bool isSafeName(const QString &name);
    // A relative path of safe names joined by "/" (no "..", no leading "/").
    static bool isSafeRelativePath(const QString &path);
    // 32 hexadecimal digits, in either case.
    static bool isMd5Text(const QString &text);
};
