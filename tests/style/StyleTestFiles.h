#pragma once

// Small fixtures shared by the style tests: profile files written the way the
// program writes them, and pictures as the data URLs profiles carry.

#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSettings>
#include <QString>

namespace StyleTestFiles {

// The resources, the settings store's names and the default skin, as the
// program sets them up before it builds any panel.
inline void prepareApplication()
{
    halcrestInitResources();
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
}

using Entries = QList<QPair<QString, QString>>;

// Sets group/key values in an INI file through QSettings (UTF-8).
inline void writeIni(const QString &path, const Entries &entries)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    for (const auto &entry : entries)
        settings.setValue(entry.first, entry.second);
    settings.sync();
}

inline QString readIni(const QString &path, const QString &key)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    return settings.value(key).toString();
}

inline QString pngDataUrl(int width, int height, QColor colour = Qt::red)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// A profile file with one style group "S".
inline void writeProfile(const QString &path, int id, const QString &name, const QString &date,
                         bool isUser, const Entries &more = {})
{
    Entries entries{{"Main/ID", QString::number(id)},
                    {"Main/Isuser", isUser ? "1" : "0"},
                    {"Main/Name", name},
                    {"Main/CreateDate", date},
                    {"Main/StyleNames", "S"},
                    {"S/Name", "S"}};
    writeIni(path, entries + more);
}

} // namespace StyleTestFiles
