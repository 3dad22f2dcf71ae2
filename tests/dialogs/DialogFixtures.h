#pragma once

#include "common/GlobalUserData.h"
#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QUrl>
#include <QWidget>

// Shared set-up of the dialog tests: the program's names, the default skin, the
// application-wide object with a stand-in main window, the web-server setting,
// and a catcher for what would go to the desktop's browser or file opener.
namespace DialogFixtures {

// The stand-in main window, created once with the application-wide object.
inline QWidget *mainWindow()
{
    static QWidget *window = nullptr;
    if (!window)
        window = new QWidget;
    return window;
}

inline void initProgram(const QString &language = "EN")
{
    QCoreApplication::setOrganizationName("Velmorin");
    QCoreApplication::setApplicationName("Halcrest");
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    halcrestInitResources();
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    GlobalUserData::createInstace(mainWindow(), "Velmorin", "Halcrest", "HC", "1.0.41");
    GlobalUserData::getInstance()->setLanguage(language);
    GlobalUserData::getInstance()->setHomePageUrl("https://velmorin.example/obrel/");
}

inline void setWebServer(const QString &base)
{
    QSettings settings("Velmorin", "Halcrest");
    settings.setValue("WebServerBaseUrl", base);
    settings.sync();
}

inline QString setting(const QString &key)
{
    const QSettings settings("Velmorin", "Halcrest");
    return settings.value(key).toString();
}

inline void setSetting(const QString &key, const QString &value)
{
    QSettings settings("Velmorin", "Halcrest");
    settings.setValue(key, value);
    settings.sync();
}

inline void clearSettings()
{
    QSettings settings("Velmorin", "Halcrest");
    settings.clear();
    settings.sync();
}

using TestSupport::readFile;
using TestSupport::writeFile;

// One version item of an update configuration written by a test.
struct ConfigItem
{
    QString ver;
    QString lang;
    QString lines; // change lines separated by "|"
};

// A platform entry; a null `autoCheck` leaves the daily version out.
inline QByteArray platformEntry(const QString &name, const QString &last, const QString &autoCheck,
                                const QList<ConfigItem> &items)
{
    QString xml = "  <Platform Name=\"" + name + "\" LastVersion=\"" + last + "\"";
    if (!autoCheck.isNull())
        xml += " AutoCheckVersion=\"" + autoCheck + "\"";
    xml += ">\n";
    for (const ConfigItem &item : items) {
        xml += "    <Version Ver=\"" + item.ver + "\" Size=\"12 MB\" ReleaseDate=\"2024-05-01\" " +
               "IsMustUpdate=\"0\" Lang=\"" + item.lang + "\" DLURL=\"https://h/p-" + item.ver +
               ".deb\" DLMD5=\"abc\">\n";
        for (const QString &line : item.lines.split('|', Qt::SkipEmptyParts))
            xml += "      <Line Info=\"" + line + "\"/>\n";
        xml += "    </Version>\n";
    }
    return (xml + "  </Platform>\n").toUtf8();
}

inline QByteArray updateDocument(const QByteArray &entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Update>\n" + entries + "</Update>\n";
}

// A configuration whose platform entry holds `levels` nested elements (40,000
// overflowed the document parser's stack).
inline QByteArray deepConfig(int levels)
{
    return updateDocument("<Platform Name=\"linux\" LastVersion=\"1.1\">" +
                          QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels) +
                          "</Platform>\n");
}

// `xml` padded with a comment to `size` bytes.
inline QByteArray paddedConfig(QByteArray xml, qint64 size)
{
    const int root = xml.indexOf("<Update>");
    return xml.insert(root, "<!--" + QByteArray(int(size - xml.size()) - 7, ' ') + "-->");
}

// Records every address handed to the desktop for the schemes it is set up
// for, instead of starting a browser or a file opener.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    explicit OpenedUrls(const QStringList &schemes = {"http", "https", "file"}) : m_schemes(schemes)
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedUrls() override
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }

private:
    QStringList m_schemes;
};

} // namespace DialogFixtures
