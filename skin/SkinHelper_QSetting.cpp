/*
 * Reads skin values from one INI file through a single lazily created instance and builds button
 * style sheets from them. SetSkinConfigFile opens the file as UTF-8 and must come before any
 * lookup; until then every lookup gives empty text. Every lookup goes through GetValue, which
 * falls back from the given section to section "main", and skinNumber turns a value into a pixel
 * count. The button builders turn a style number into a section and a state into a key suffix,
 * then join that section's colours into one rule.
 */
#include "skin/SkinHelper_QSetting.h"

#include <QSettings>
#include <QTextCodec>
#include <QVariant>

SkinHelper_QSetting *SkinHelper_QSetting::g_SkinHelper_QSettingManager_Instance = nullptr;

// Creates the instance on the first call and never deletes it, so the returned pointer stays valid
// for the rest of the run.
SkinHelper_QSetting *SkinHelper_QSetting::GetInstance()
{
    // Only the GUI thread asks for the skin, so no lock is taken.
    if (!g_SkinHelper_QSettingManager_Instance)
        g_SkinHelper_QSettingManager_Instance = new SkinHelper_QSetting();
    return g_SkinHelper_QSettingManager_Instance;
}

SkinHelper_QSetting::SkinHelper_QSetting() : settings(nullptr) {}

void SkinHelper_QSetting::SetSkinConfigFile(const QString &path)
{
    // The old QSettings is released through deleteLater, which defers its deletion to the event
    // loop. The pointer is replaced at once, so every later lookup reads the new file.
    if (settings) {
        settings->deleteLater();
        settings = nullptr;
    }
    settings = new QSettings(path, QSettings::IniFormat);
    settings->setIniCodec(QTextCodec::codecForName("UTF-8"));
}

QString SkinHelper_QSetting::GetValue(const QString &section, const QString &key)
{
    return GetValue(section + "/" + key);
}

QString SkinHelper_QSetting::GetValue(const QString &path)
{
    if (!settings)
        return QString();
    // A key that is present but empty counts as missing, so the fallback still applies. For
    // example, "Button1/bgcolor_light" is looked up again as "main/bgcolor_light".
    const QString value = settings->value(path, QString()).toString();
    if (!value.isEmpty())
        return value;
    // mid(-1) keeps the whole text, so a path without "/" becomes "main" + path.
    const QString fallback = "main" + path.mid(path.indexOf('/'));
    return settings->value(fallback, QString()).toString();
}

QString SkinHelper_QSetting::GetSkinValue(const QString &section, const QString &key)
{
    return GetValue(section, key);
}

int SkinHelper_QSetting::skinNumber(const QString &section, const QString &key)
{
    // Any text that is not a whole decimal integer, such as "12px", gives 0.
    bool ok = false;
    const int number = GetValue(section, key).toInt(&ok);
    return ok ? number : 0;
}

QString SkinHelper_QSetting::GetButtonSheet(int kind, QString section, int state, int fontSize,
                                            int fontWeight, int radius, int borderWidth, bool left,
                                            bool top, bool right, bool bottom)
{
    QString suffix;
    switch (state) {
    case 1:
        suffix = "light";
        break;
    case 2:
        suffix = "clicked";
        break;
    case 3:
        suffix = "disabled";
        break;
    case 4:
        suffix = "checked";
        break;
    default:
        suffix = "normal";
        break;
    }

    // Only kinds 0 and 1 are ever passed; another kind gets no selector.
    QString sheet;
    if (kind == 0)
        sheet = "QWidget{";
    else if (kind == 1)
        sheet = "QLabel{";
    // Zero or negative sizes leave the property out. The colours are always written, even when
    // their key holds nothing.
    if (fontSize > 0)
        sheet += "font-size:" + QString::number(fontSize) + "px;";
    if (fontWeight > 0)
        sheet += "font-weight:" + QString::number(fontWeight) + ";";
    if (radius > 0)
        sheet += "border-radius:" + QString::number(radius) + "px;";
    sheet += "color:" + GetValue(section, "txtcolor_" + suffix) + ";";
    sheet += "background-color:" + GetValue(section, "bgcolor_" + suffix) + ";";

    const struct
    {
        const char *name;
        bool on;
    } sides[] = {{"left", left}, {"top", top}, {"right", right}, {"bottom", bottom}};
    // Sides are written in the fixed order left, top, right, bottom. Each side either draws
    // borderWidth px in the state's border colour or is set to none; with only left set and width
    // 1, the sheet gets "border-left:1px solid <colour>;" followed by three "none" rules.
    for (const auto &side : sides) {
        const QString property = QString("border-") + side.name + ":";
        if (side.on)
            sheet += property + QString::number(borderWidth) + "px solid " +
                     GetValue(section, "bordercolor_" + suffix) + ";";
        else
            sheet += property + " none;";
    }
    sheet += "}";
    return sheet;
}

QString SkinHelper_QSetting::GetButtonSheet(int kind, int buttonStyle, int state, int fontSize,
                                            int fontWeight, int radius, int borderWidth, bool left,
                                            bool top, bool right, bool bottom)
{
    QString section;
    switch (buttonStyle) {
    case 1:
        section = "Button2";
        break;
    case 2:
        section = "Button3";
        break;
    case 3:
        section = "Button4";
        break;
    default:
        section = "Button1";
        break;
    }
    return GetButtonSheet(kind, section, state, fontSize, fontWeight, radius, borderWidth, left,
                          top, right, bottom);
}
