/*
 * Keeps the one process-wide GlobalUserData made by createInstace, which also records the version
 * and executable path in the settings store; the constructor reads the interface language from the
 * "Lang" setting or the system locale, and setLanguage stores a chosen one back.
 */
#include "common/GlobalUserData.h"

#include "common/QCommonUtils.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>
#include <QWidget>

namespace {
GlobalUserData *instance = nullptr;
}

GlobalUserData *GlobalUserData::getInstance()
{
    return instance;
}

void GlobalUserData::createInstace(QWidget *mainWindow, const QString &organization,
                                   const QString &application, const QString &productCode,
                                   const QString &version, bool flag, const QStringList &extra)
{
    Q_UNUSED(flag);
    Q_UNUSED(extra);
    // A second call returns before anything is made or stored, so the first caller's window and
    // names stay.
    if (instance)
        return;
    auto *created = new GlobalUserData(organization, application, productCode, version);
    {
        // Installed tools are found by these two keys in their own stores.
        QSettings settings(organization, application);
        MyQtCustom::QCommonUtils::storeSetting(settings, "CurrentVersion", version);
        MyQtCustom::QCommonUtils::storeSetting(settings, "ExecuteFilename",
                                               QCoreApplication::applicationFilePath());
    }
    // The instance becomes visible through getInstance only after both settings are written.
    instance = created;
    instance->m_mainWindow = mainWindow;
}

GlobalUserData::GlobalUserData(const QString &organization, const QString &application,
                               const QString &productCode, const QString &version)
    : QObject(nullptr), m_organization(organization), m_application(application),
      m_productCode(productCode), m_version(version)
{
    autoCheckSystemLanguage();
}

void GlobalUserData::autoCheckSystemLanguage()
{
    const QSettings settings(m_organization, m_application);
    // An empty stored value counts as unset and falls back to the locale's code.
    m_language = settings.value("Lang", QString()).toString();
    if (m_language.isEmpty())
        m_language = languageCodeFor(QLocale::system());
}

void GlobalUserData::setLanguage(const QString &code)
{
    m_language = code;
    QSettings settings(m_organization, m_application);
    // The code is stored as given, without checking it against the codes languageCodeFor gives.
    MyQtCustom::QCommonUtils::storeSetting(settings, "Lang", code);
}

QString GlobalUserData::languageCodeFor(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::Chinese:
        return "ZH";
    case QLocale::French:
        return "FR";
    case QLocale::German:
        return "DE";
    case QLocale::Russian:
        return "RU";
    case QLocale::Spanish:
        return "ES";
    default:
        return "EN";
    }
}

bool IsUILanguageZH()
{
    const GlobalUserData *data = GlobalUserData::getInstance();
    // Compares case-insensitively, so "zh" counts too; false before the instance exists.
    return data && data->language().toUpper() == "ZH";
}
