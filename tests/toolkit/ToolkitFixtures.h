#pragma once

#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

// Shared set-up of the toolkit tests: a private application folder with a
// "data" folder, the program's names, the default skin, and small builders of
// list and description files.
namespace ToolkitFixtures {

inline void initProgram()
{
    QCoreApplication::setOrganizationName("Velmorin");
    QCoreApplication::setApplicationName("Halcrest");
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    halcrestInitResources();
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
}

inline void setWebServer(const QString &base)
{
    QSettings settings("Velmorin", "Halcrest");
    settings.setValue("WebServerBaseUrl", base);
    settings.sync();
}

using TestSupport::writeFile;

using Fields = QList<QPair<QString, QString>>;

inline QByteArray description(const Fields &fields)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ToolKit>\n";
    for (const auto &field : fields) {
        xml += "  <" + field.first.toUtf8() + ">" + field.second.toHtmlEscaped().toUtf8() + "</" +
               field.first.toUtf8() + ">\n";
    }
    return xml + "</ToolKit>\n";
}

inline QByteArray list(const QStringList &entries)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<List Name=\"ToolKits\">\n";
    for (const QString &entry : entries)
        xml += "  <Item>" + entry.toHtmlEscaped().toUtf8() + "</Item>\n";
    return xml + "</List>\n";
}

// The per-toolkit settings store a card reads and writes.
inline QString storeValue(const QString &company, const QString &product, const QString &key)
{
    const QSettings store(company, product);
    return store.value(key).toString();
}

} // namespace ToolkitFixtures
