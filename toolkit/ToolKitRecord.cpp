/*
 * Maps description element names to the record's string fields and checks the fields that later
 * become file names. xmlTags and fieldForTag hold two parallel lists, so a tag's position in one
 * picks the field at the same position in the other. The static validators build on each other:
 * isSafeRelativePath checks each part with isSafeName, and checkPathFields applies them to the
 * company, product and executable names and applies isMd5Text to the digest.
 */
#include "toolkit/ToolKitRecord.h"

const QStringList &ToolKitRecord::xmlTags()
{
    // Built once, on the first call. A tag added here must go at the same position in
    // fieldForTag's array, or elements fill the wrong field.
    static const QStringList tags{"PRODUCTINFO_COMPANY",
                                  "PRODUCTINFO_NAME",
                                  "Title",
                                  "Title-ZH",
                                  "Desc",
                                  "Desc-ZH",
                                  "Version",
                                  "Icon_URL",
                                  "Icon_Data",
                                  "Exec_Name",
                                  "Installer_UUID",
                                  "DownloadURL1",
                                  "DownloadURL2",
                                  "FileMD5",
                                  "HelpLink",
                                  "Free",
                                  "UIbgcolor",
                                  "UIbgcolor-deep",
                                  "UIBtncolor",
                                  "UIBtnlightcolor",
                                  "UIBtncolor-deep",
                                  "UIBtnlightcolor-deep",
                                  "UIBtnTXTcolor",
                                  "UIBtnTXTcolor-deep",
                                  "UIBtnTXT",
                                  "UIBtnTXT-ZH"};
    return tags;
}

QString *ToolKitRecord::fieldForTag(const QString &tag)
{
    // Same order as xmlTags. Drag_File is in neither list, so no element can set it.
    QString *const fields[] = {&PRODUCTINFO_COMPANY,
                               &PRODUCTINFO_NAME,
                               &Title,
                               &Title_ZH,
                               &Desc,
                               &Desc_ZH,
                               &Version,
                               &Icon_URL,
                               &Icon_Data,
                               &Exec_Name,
                               &Installer_UUID,
                               &DownloadURL1,
                               &DownloadURL2,
                               &FileMD5,
                               &HelpLink,
                               &Free,
                               &UIbgcolor,
                               &UIbgcolor_deep,
                               &UIBtncolor,
                               &UIBtnlightcolor,
                               &UIBtncolor_deep,
                               &UIBtnlightcolor_deep,
                               &UIBtnTXTcolor,
                               &UIBtnTXTcolor_deep,
                               &UIBtnTXT,
                               &UIBtnTXT_ZH};
    // Exact, case-sensitive match: "Title-ZH" is index 3 and yields &Title_ZH, while "title-zh"
    // yields null.
    const int index = xmlTags().indexOf(tag);
    return index < 0 ? nullptr : fields[index];
}

bool ToolKitRecord::checkPathFields(QString *error) const
{
    auto refuse = [error](const QString &what) {
        if (error)
            *error = what;
        return false;
    };
    // Checks run in this order and the first failure sets the error text. Empty fields pass.
    if (!PRODUCTINFO_COMPANY.isEmpty() && !isSafeName(PRODUCTINFO_COMPANY))
        return refuse("PRODUCTINFO_COMPANY is not a plain name");
    if (!PRODUCTINFO_NAME.isEmpty() && !isSafeName(PRODUCTINFO_NAME))
        return refuse("PRODUCTINFO_NAME is not a plain name");
    if (!FileMD5.isEmpty() && !isMd5Text(FileMD5))
        return refuse("FileMD5 is not an MD5 digest");
    if (!Exec_Name.isEmpty() && !isSafeRelativePath(Exec_Name))
        return refuse("Exec_Name is not a relative path inside its folder");
    return true;
}

bool ToolKitRecord::isSafeName(const QString &name)
{
    // Only a leading blank is refused; a trailing one is accepted.
    if (name.isEmpty() || name == "." || name == ".." || name.at(0).isSpace())
        return false;
    for (const QChar c : name) {
        // Other_Control covers the C0 and C1 control characters, such as tab and newline.
        if (c == '/' || c == '\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool ToolKitRecord::isSafeRelativePath(const QString &path)
{
    if (path.isEmpty())
        return false;
    // An empty part fails isSafeName, so "/bin/x", "a//b" and "a/" are refused. "bin/tool.exe"
    // passes, and "../x" fails on "..". A backslash inside a part also fails.
    const QStringList parts = path.split('/');
    for (const QString &part : parts) {
        if (!isSafeName(part))
            return false;
    }
    return true;
}

bool ToolKitRecord::isMd5Text(const QString &text)
{
    // Exactly 32 characters, each one 0-9, a-f or A-F; no prefix or surrounding spaces.
    if (text.size() != 32)
        return false;
    for (const QChar c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}
